// The precompiled Qt headers are made from this file's target (cmake/PrecompiledQt.cmake).
