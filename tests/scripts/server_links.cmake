# The game server runs on hosts without a desktop: its binary loads no
# window, GL, sound or desktop-bus library. The game's binary is checked with
# the same pattern, so the check is seen to find such libraries where they are.
add_test(NAME backend.server_links_no_desktop
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/server_links_check.sh
                 $<TARGET_FILE:eggfall-server> $<TARGET_FILE:eggfall>)
