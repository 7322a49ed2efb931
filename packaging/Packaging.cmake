# Installation (cmake --install) and the Debian packages (cpack, scripts/package).
#
# The program and its INI share one folder, the install prefix (/opt/telvora unless chosen): the
# program reads the INI and starts the remote-control server from its own folder. The desktop's files
# and the telvora command go where desktops and shells look for them, outside the prefix, so an
# install into a scratch folder uses DESTDIR, not --prefix alone.

# CMake's own default, /usr/local, is replaced once per build tree (also in trees configured before
# this rule existed); a prefix chosen afterwards stays.
if(NOT DEFINED TELVORA_PREFIX_DEFAULTED
   AND (CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
    set(CMAKE_INSTALL_PREFIX /opt/telvora CACHE PATH "Folder of the program and its INI" FORCE)
endif()
set(TELVORA_PREFIX_DEFAULTED ON CACHE INTERNAL "")
set(TELVORA_DATADIR /usr/share CACHE PATH "Where the desktop entry, icons, metainfo and documentation go")
set(TELVORA_COMMAND_DIR /usr/bin CACHE PATH "Where the telvora command goes, a link to the program")
set(TELVORA_DEVSERVER_DIR /usr/libexec/telvora CACHE PATH "Where the development helpdesk server goes")

set(TELVORA_DESKTOP_ID cz.telvora.Telvora)
set(TELVORA_MAINTAINER "Telvora <telvora@example.cz>")
set(TELVORA_RELEASE_DATE 2026-12-16)
set(TELVORA_RELEASE_DATE_RFC "Wed, 16 Dec 2026 09:00:00 +0000")

target_compile_definitions(telvora PRIVATE TELVORA_DESKTOP_ID="${TELVORA_DESKTOP_ID}")
# Installed programs load Qt from the system only; Qt's project set-up would add $ORIGIN/../lib.
set_target_properties(telvora PROPERTIES INSTALL_RPATH "")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(packaging ${CMAKE_CURRENT_LIST_DIR})
set(generated ${CMAKE_BINARY_DIR}/packaging)

configure_file(${packaging}/telvora.ini.in ${generated}/telvora.ini @ONLY)
configure_file(${packaging}/${TELVORA_DESKTOP_ID}.metainfo.xml ${generated}/${TELVORA_DESKTOP_ID}.metainfo.xml
    @ONLY)
configure_file(${packaging}/telvora.1 ${generated}/telvora.1 @ONLY)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
# Debian wants manual pages and changelogs compressed without a time stamp.
add_custom_command(OUTPUT ${generated}/telvora.1.gz ${generated}/changelog.gz
    COMMAND gzip -9nkf ${generated}/telvora.1 ${generated}/changelog
    DEPENDS ${generated}/telvora.1 ${generated}/changelog VERBATIM)
add_custom_target(telvora_packaging_docs ALL DEPENDS ${generated}/telvora.1.gz ${generated}/changelog.gz)

# The program's component. The stand-in remote-control server is not installed: the helpdesk supplies
# the real one, to be placed beside the program.
install(TARGETS telvora RUNTIME DESTINATION . COMPONENT telvora)
install(FILES ${generated}/telvora.ini DESTINATION . COMPONENT telvora)
# An absolute link: the command and the program lie under different top folders.
install(CODE "
    set(link \"\$ENV{DESTDIR}${TELVORA_COMMAND_DIR}/telvora\")
    message(STATUS \"Installing: \${link} -> \${CMAKE_INSTALL_PREFIX}/telvora\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${TELVORA_COMMAND_DIR}\")
    file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/telvora\" \"\${link}\" SYMBOLIC)
    " COMPONENT telvora)
install(FILES ${packaging}/${TELVORA_DESKTOP_ID}.desktop DESTINATION ${TELVORA_DATADIR}/applications
    COMPONENT telvora)
install(FILES ${generated}/${TELVORA_DESKTOP_ID}.metainfo.xml DESTINATION ${TELVORA_DATADIR}/metainfo
    COMPONENT telvora)
install(DIRECTORY ${packaging}/icons/hicolor DESTINATION ${TELVORA_DATADIR}/icons COMPONENT telvora)
install(FILES ${generated}/telvora.1.gz DESTINATION ${TELVORA_DATADIR}/man/man1 COMPONENT telvora)
install(FILES ${packaging}/copyright ${generated}/changelog.gz ${CMAKE_SOURCE_DIR}/README.md
    DESTINATION ${TELVORA_DATADIR}/doc/telvora COMPONENT telvora)
install(FILES ${packaging}/lintian-overrides DESTINATION ${TELVORA_DATADIR}/lintian/overrides
    RENAME telvora COMPONENT telvora)

# The development helpdesk server, in a package of its own, when it is built.
if(TARGET helpdesk-devserver)
    set_target_properties(helpdesk-devserver PROPERTIES INSTALL_RPATH "")
    install(TARGETS helpdesk-devserver RUNTIME DESTINATION ${TELVORA_DEVSERVER_DIR} COMPONENT devserver)
    install(FILES ${packaging}/copyright ${generated}/changelog.gz
        DESTINATION ${TELVORA_DATADIR}/doc/telvora-helpdesk-devserver COMPONENT devserver)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME telvora)
set(CPACK_PACKAGE_VENDOR Telvora)
set(CPACK_PACKAGE_CONTACT "${TELVORA_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Some files lie outside the prefix, so the packages are staged through DESTDIR.
set(CPACK_SET_DESTDIR ON)
# The package's layout is the documented one, whatever prefix this build tree installs into. The
# packaging prefix is the root, or every package would hold the program's folder, if only empty.
set(TELVORA_PACKAGE_PREFIX /opt/telvora)
set(CPACK_INSTALL_PREFIX ${TELVORA_PACKAGE_PREFIX})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PRE_BUILD_SCRIPTS ${packaging}/RemoveEmptyFolders.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL telvora devserver)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TELVORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://telvora.example.cz/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_TELVORA_PACKAGE_NAME telvora)
# Loaded at run time, so shlibdeps cannot see them: the window's fonts and Qt's own translations.
set(CPACK_DEBIAN_TELVORA_PACKAGE_DEPENDS "fonts-wine, qt6-translations-l10n")
set(CPACK_COMPONENT_TELVORA_DESCRIPTION "ask the Kormid helpdesk for remote help
Telvora lets a user of the Kormid information system ask the vendor's
helpdesk for remote help. After the user's consent it sends the workstation's
identification to the helpdesk, shows the connection ID it assigns, waits
until an operator accepts and then starts the remote-control server, which
the helpdesk supplies, from the program's folder /opt/telvora.")
file(WRITE ${generated}/control/conffiles "${TELVORA_PACKAGE_PREFIX}/telvora.ini\n")
set(CPACK_DEBIAN_TELVORA_PACKAGE_CONTROL_EXTRA ${generated}/control/conffiles)

set(CPACK_DEBIAN_DEVSERVER_PACKAGE_NAME telvora-helpdesk-devserver)
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_DEVSERVER_DESCRIPTION "development helpdesk server for Telvora
A small HTTP server that answers Telvora's requests as the helpdesk would, with
a web console in which a developer puts operators on duty and accepts, refuses
or disconnects requests, and a viewer port for the remote-control server.")

include(CPack)
