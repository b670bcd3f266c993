# The package lists: a player's install (scripts/play.sh) holds no server
# package and no test library.
add_test(NAME packages.player_list_has_no_server
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/packages_check.sh
                 ${PROJECT_SOURCE_DIR}/scripts/setup.sh)
