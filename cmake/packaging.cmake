# Installing and packaging: `cpack -G DEB` in a build folder makes zorv-launcher_<version>_<arch>.deb
# with the programs, a desktop entry and the icon in the usual sizes. The package's dependencies
# come from the programs' libraries (dpkg-shlibdeps) plus the fonts the launcher draws with.
include(GNUInstallDirs)

set(ZORV_DESKTOP_GAME_DIR "$HOME/Games/ZORV" CACHE STRING
    "Game folder the installed desktop entry starts the launcher in (made when missing; $HOME is the user's home)")

install(TARGETS zorv-update RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# zorv-publish installs itself (tools/CMakeLists.txt); beside it, the web server settings a
# publisher includes to serve a site behind caches.
install(FILES ${PROJECT_SOURCE_DIR}/config/serving/nginx.conf
              ${PROJECT_SOURCE_DIR}/config/serving/apache.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zorv-launcher/serving)
if(TARGET zorv-launcher)
    install(TARGETS zorv-launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Inside a quoted argument of Exec, '$' and '"' are escaped with a backslash, which the
    # file's own string escaping doubles.
    string(REPLACE "$" "\\\\$" ZORV_DESKTOP_GAME_DIR_ESCAPED "${ZORV_DESKTOP_GAME_DIR}")
    string(REPLACE "\"" "\\\\\"" ZORV_DESKTOP_GAME_DIR_ESCAPED "${ZORV_DESKTOP_GAME_DIR_ESCAPED}")
    configure_file(${PROJECT_SOURCE_DIR}/resources/zorv-launcher.desktop.in
                   ${PROJECT_BINARY_DIR}/zorv-launcher.desktop @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/zorv-launcher.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 24 32 48 64 128)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/128-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME zorv-launcher.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/128.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
            RENAME zorv-launcher.png)
endif()

set(CPACK_PACKAGE_NAME zorv-launcher)
set(CPACK_PACKAGE_VENDOR "ZORV")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Game launcher and updater for ZORV")
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps a ZORV game folder up to date from the publisher's update server and starts the game.\n zorv-launcher is the windowed launcher, zorv-update the same update from a terminal, and\n zorv-publish makes and checks a publisher's update site.")
set(CPACK_PACKAGE_CONTACT "ZORV <support@zorv.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "7zip")
include(CPack)
