# What telvora.exe carries besides its code: the manifest (Windows 10 and 11, per-monitor DPI awareness,
# no elevation) and the version resource that Explorer's properties show.
set(windows ${CMAKE_CURRENT_LIST_DIR})
set(generated ${CMAKE_BINARY_DIR}/windows)
# A version without a patch number (1.0) is 1.0.0.0.
set(patch 0)
if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
    set(patch ${PROJECT_VERSION_PATCH})
endif()
set(TELVORA_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${patch}.0")
set(TELVORA_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${patch},0")
configure_file(${windows}/telvora.manifest ${generated}/telvora.manifest @ONLY)
set(TELVORA_MANIFEST ${generated}/telvora.manifest)
configure_file(${windows}/telvora.rc.in ${generated}/telvora.rc @ONLY)
target_sources(telvora PRIVATE ${generated}/telvora.rc)
set_property(SOURCE ${generated}/telvora.rc APPEND PROPERTY OBJECT_DEPENDS ${generated}/telvora.manifest)
# A window program: no console opens when it is started from Explorer.
set_target_properties(telvora PROPERTIES WIN32_EXECUTABLE ON)
# Qt's Czech texts for the dialog buttons ("Ano", "Ne"), from Debian's translations of the same Qt version.
set(TELVORA_QT_TRANSLATION /usr/share/qt6/translations/qtbase_cs.qm)
if(NOT EXISTS ${TELVORA_QT_TRANSLATION})
    message(FATAL_ERROR "${TELVORA_QT_TRANSLATION} is missing: install qt6-translations-l10n (scripts/deps).")
endif()
qt_add_resources(telvora_ui qt_translations PREFIX /translations BASE /usr/share/qt6/translations
    FILES ${TELVORA_QT_TRANSLATION})
