# The Windows build's package: telvora.ico for the program's resources and the installer, the INI as
# installed, and telvora-<version>-x64.msi (target msi; scripts/package --windows). Built with Debian's
# msitools: wixl from telvora.wxs, then msibuild adds what wixl cannot express (make_msi.py).

set(windows_packaging ${CMAKE_CURRENT_LIST_DIR})
if(NOT DEFINED TELVORA_DESKTOP_ID)
    set(TELVORA_DESKTOP_ID cz.telvora.Telvora)
endif()
set(generated ${CMAKE_BINARY_DIR}/packaging)

# The package's version has three numbers, the program's version resource four (the last 0): Windows
# Installer compares the first three of a package and all four of a file.
if(PROJECT_VERSION_PATCH STREQUAL "")
    set(TELVORA_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0)
else()
    set(TELVORA_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
endif()

# The icon: the theme's pictures at the sizes Windows asks for (ImageMagick stores those up to 64 as
# bitmaps and the 256 as PNG, as Windows expects).
set(TELVORA_ICON_SIZES 16 24 32 48 64 256)
set(ico ${generated}/telvora.ico)
set(icon_pictures)
foreach(size IN LISTS TELVORA_ICON_SIZES)
    list(APPEND icon_pictures
        ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor/${size}x${size}/apps/${TELVORA_DESKTOP_ID}.png)
endforeach()
find_program(TELVORA_CONVERT convert REQUIRED)
add_custom_command(OUTPUT ${ico}
    COMMAND ${TELVORA_CONVERT} ${icon_pictures} ${ico}
    DEPENDS ${icon_pictures} VERBATIM)
add_custom_target(telvora_icon DEPENDS ${ico})

# The program carries it as IDI_ICON1, the name Qt's windows also fall back to; the window takes every size
# from there (src/ui/ApplicationIcon_windows.cpp).
set(TELVORA_ICON_RC ${generated}/telvora-icon.rc)
file(WRITE ${TELVORA_ICON_RC} "IDI_ICON1 ICON \"${ico}\"\n")
target_sources(telvora PRIVATE ${TELVORA_ICON_RC})
set_property(SOURCE ${TELVORA_ICON_RC} TARGET_DIRECTORY telvora APPEND PROPERTY OBJECT_DEPENDS ${ico})
add_dependencies(telvora telvora_icon)
list(JOIN TELVORA_ICON_SIZES "," TELVORA_ICON_SIZES_CSV)
target_compile_definitions(telvora_ui PRIVATE TELVORA_ICON_SIZES=${TELVORA_ICON_SIZES_CSV})

# The INI as installed: the Debian package's commented example, with Windows line ends.
configure_file(${CMAKE_SOURCE_DIR}/packaging/telvora.ini.in ${generated}/telvora.ini @ONLY NEWLINE_STYLE CRLF)

set(TELVORA_MSI ${CMAKE_BINARY_DIR}/packages/telvora-${PROJECT_VERSION}-x64.msi)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${TELVORA_MSI}
    COMMAND Python3::Interpreter ${windows_packaging}/make_msi.py
        --program $<TARGET_FILE:telvora> --ini ${generated}/telvora.ini --icon ${ico}
        --version ${TELVORA_MSI_VERSION} --out ${TELVORA_MSI}
    DEPENDS telvora ${generated}/telvora.ini ${ico} ${windows_packaging}/make_msi.py
        ${windows_packaging}/telvora.wxs ${windows_packaging}/msi-additions.sql
    COMMENT "Building ${TELVORA_MSI}" VERBATIM)
add_custom_target(msi DEPENDS ${TELVORA_MSI})

# The package built and checked under Wine, in a Wine prefix of the check's own (scripts/lib/msi-check.sh).
if(TELVORA_BUILD_TESTS)
    add_test(NAME package_msi_build COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target msi)
    set_tests_properties(package_msi_build PROPERTIES FIXTURES_SETUP telvora_msi TIMEOUT 300)
    add_test(NAME package_msi
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/lib/msi-check.sh ${TELVORA_MSI} ${CMAKE_BINARY_DIR}/msi-check)
    set_tests_properties(package_msi PROPERTIES FIXTURES_REQUIRED telvora_msi TIMEOUT 600)
endif()
