# What `cmake --install` puts under the prefix (GNU layout):
#   bin/eggfall, bin/eggfall-server
#   share/eggfall/          pictures, sounds, shaders, font, window icons
#                           (the game finds them from its own bin/)
#   share/applications/     the .desktop entry
#   share/metainfo/         the AppStream description
#   share/icons/hicolor/    the application icon, 64, 128, 256 px and SVG
#   share/doc/eggfall/      the settings example and the font's licence
# and the Debian package `cpack -G DEB` makes of the same tree.
include(GNUInstallDirs)

set(EGGFALL_APP_ID org.eggfall.Eggfall)

if(EGGFALL_BUILD_SERVER)
  install(TARGETS eggfall-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(NOT EGGFALL_BUILD_GAME)
  # A server-only build installs the server alone.
  return()
endif()
install(TARGETS eggfall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/eggfall
        PATTERN tools EXCLUDE
        PATTERN __pycache__ EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${EGGFALL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${EGGFALL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/eggfall-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${EGGFALL_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/eggfall.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${EGGFALL_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/config/eggfall.conf.example
              ${PROJECT_SOURCE_DIR}/assets/fonts/DejaVu-LICENSE.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/eggfall)

# The Debian package: the dependencies are read from the binaries' shared
# libraries (dpkg-shlibdeps), plus the GL drivers the window needs without a
# vendor driver; links the game opens (rating, more games) go through
# xdg-open, which every desktop has and a bare machine may not; names in
# other scripts and symbols are drawn with Debian's fallback fonts (the
# game runs without them, showing boxes for what its own font lacks).
set(CPACK_PACKAGE_NAME eggfall)
set(CPACK_PACKAGE_VENDOR "Eggfall")
set(CPACK_PACKAGE_CONTACT "Eggfall developers <dev@eggfall.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "One-finger arcade game: catch the eggs, dodge the bombs")
set(CPACK_PACKAGE_INSTALL_DIRECTORY eggfall)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-droid-fallback, fonts-symbola")
set(CPACK_STRIP_FILES ON)
include(CPack)
