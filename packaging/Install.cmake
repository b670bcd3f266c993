# What `cmake --install` puts under the prefix, in two components that are
# also the two Debian packages `cpack -G DEB` makes:
#   game (package eggfall)
#     games/eggfall           the game (EGGFALL_INSTALL_GAMESDIR)
#     share/eggfall/          pictures, sounds, shaders, window icons, and a
#                             link to the system's DejaVu Sans Bold (package
#                             fonts-dejavu-core); the game finds them from its
#                             own folder
#     share/applications/     the .desktop entry
#     share/metainfo/         the AppStream description
#     share/icons/hicolor/    the application icon, 64, 128, 256 px and SVG
#     lib/systemd/user/       the notification timer and its service
#     share/man/man6/         eggfall(6)
#     share/doc/eggfall/      copyright, changelog, the settings example
#   server (package eggfall-server)
#     bin/eggfall-server
#     lib/systemd/system/     eggfall-server@.service (a template, enabled by
#                             the administrator per port)
#     share/man/man1/         eggfall-server(1)
#     share/doc/eggfall-server/  copyright, changelog, the server's README,
#                             examples/: the nginx site, the unit's
#                             environment file, a logrotate file
include(GNUInstallDirs)

set(EGGFALL_APP_ID org.eggfall.Eggfall)
set(EGGFALL_GAME_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/eggfall)
set(EGGFALL_SERVER_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/eggfall-server)
# Debian's rules for what ships: directories 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Each package has its copyright file, its changelog (compressed, as Debian
# wants it) and its manual page, made from the program's own --help
# (packaging/CMakeLists.txt).
set(CPACK_COMPONENTS_ALL)
if(EGGFALL_BUILD_GAME)
  list(APPEND CPACK_COMPONENTS_ALL game)
  install(TARGETS eggfall RUNTIME DESTINATION ${EGGFALL_INSTALL_GAMESDIR} COMPONENT game)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/eggfall
          COMPONENT game
          PATTERN tools EXCLUDE
          PATTERN __pycache__ EXCLUDE
          PATTERN fonts EXCLUDE)
  # The font is Debian's (a dependency of the package, and in [play]): the
  # installed tree links to it instead of carrying a second copy. Inside /usr
  # the link is relative, as Debian wants; under any other prefix it names the
  # system's file.
  install(CODE "
    set(font_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/eggfall/fonts\")
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(font ../../fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
    else()
      set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
    endif()
    file(MAKE_DIRECTORY \"\${font_dir}\")
    message(STATUS \"Installing: \${font_dir}/DejaVuSans-Bold.ttf -> \${font}\")
    file(CREATE_LINK \"\${font}\" \"\${font_dir}/DejaVuSans-Bold.ttf\" SYMBOLIC)
  " COMPONENT game)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${EGGFALL_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${EGGFALL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
  foreach(size 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/eggfall-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${EGGFALL_APP_ID}.png COMPONENT game)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/eggfall.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${EGGFALL_APP_ID}.svg COMPONENT game)
  # The notification units run the installed game, wherever the prefix is at
  # install time (the build folder's copies run the built one).
  install(CODE "
    set(units \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
    set(EGGFALL_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${EGGFALL_INSTALL_GAMESDIR}/eggfall\")
    message(STATUS \"Installing: \${units}/eggfall-notifications.service\")
    configure_file(\"${PROJECT_SOURCE_DIR}/packaging/systemd/eggfall-notifications.service.in\"
                   \"\${units}/eggfall-notifications.service\" @ONLY)
  " COMPONENT game)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/eggfall-notifications.timer
          DESTINATION lib/systemd/user COMPONENT game)
  install(FILES ${PROJECT_SOURCE_DIR}/config/eggfall.conf.example
          DESTINATION ${EGGFALL_GAME_DOCDIR} COMPONENT game)

  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${EGGFALL_CHANGELOG_GZ}
          DESTINATION ${EGGFALL_GAME_DOCDIR} COMPONENT game)
  if(EGGFALL_MAN_PAGES)
    install(FILES ${EGGFALL_MAN_DIR}/eggfall.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
            COMPONENT game)
  endif()
endif()

if(EGGFALL_BUILD_SERVER)
  list(APPEND CPACK_COMPONENTS_ALL server)
  install(TARGETS eggfall-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/eggfall-server@.service
          DESTINATION lib/systemd/system COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/backend/README.md
          DESTINATION ${EGGFALL_SERVER_DOCDIR} COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/nginx/eggfall.conf
                ${PROJECT_SOURCE_DIR}/packaging/systemd/eggfall-server.env.example
          DESTINATION ${EGGFALL_SERVER_DOCDIR}/examples COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/logrotate/eggfall-server
          DESTINATION ${EGGFALL_SERVER_DOCDIR}/examples RENAME eggfall-server.logrotate
          COMPONENT server)

  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${EGGFALL_CHANGELOG_GZ}
          DESTINATION ${EGGFALL_SERVER_DOCDIR} COMPONENT server)
  if(EGGFALL_MAN_PAGES)
    install(FILES ${EGGFALL_MAN_DIR}/eggfall-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT server)
  endif()
endif()

# The Debian packages. Their dependencies are read from the binaries'
# shared libraries (dpkg-shlibdeps); the game adds the font it links to and
# the GL drivers its window needs without a vendor driver, and recommends
# xdg-open, through which it opens links (rating, more games), and Debian's
# fallback fonts, with which names in other scripts and symbols are drawn
# (the game runs without them, showing boxes for what its own font lacks).
set(CPACK_PACKAGE_NAME eggfall)
set(CPACK_PACKAGE_VENDOR "Eggfall")
set(CPACK_PACKAGE_CONTACT "Eggfall developers <dev@eggfall.example>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY eggfall)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME eggfall)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1-mesa-dri")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "xdg-utils, fonts-droid-fallback, fonts-symbola")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "eggfall-server")
set(CPACK_DEBIAN_GAME_DESCRIPTION
    "one-finger arcade game: catch the eggs, dodge the bombs
A catcher slides along the bottom of the screen while eggs and bombs fall:
hold the mouse button and move to steer it. Every caught egg adds the combo
multiplier to the score; a bomb or a missed egg costs a heart and cuts the
multiplier. Seven timed events (Frozen Eggs, Egg Frenzy, Bomb Rain, Bomb
Strike, Grow Down, Lazyness and Drunky) bend the rules for a while, and the
game grows faster as the score climbs.

The game keeps a save file, a global leaderboard on its game server
(package eggfall-server) and a user timer that shows the notifications that
fell due while it was closed.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME eggfall-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "game server of the Eggfall arcade game
The reference game server of Eggfall: player logins, the global leaderboard,
proven scores (uploaded runs that the server plays again before their score
counts), notifications and reports, over HTTP requests signed with a key
shared with the game. Every size, count, time and rate a client can send is
bounded.

It keeps its data in one SQLite file for one process, or in PostgreSQL for
several processes. The package ships a systemd unit template (one process
per port, enabled by the administrator, never at install) and an example
nginx site that terminates TLS in front of the processes.")
include(CPack)
