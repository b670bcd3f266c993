# The systemd user units under packaging/ pass `systemd-analyze verify`
# (which also checks that the service's program exists), with nothing to say.
find_program(EGGFALL_SYSTEMD_ANALYZE systemd-analyze)
add_test(NAME notification_units_verify
         COMMAND ${CMAKE_COMMAND}
                 -DANALYZE=${EGGFALL_SYSTEMD_ANALYZE}
                 -DUNITS=${PROJECT_BINARY_DIR}/packaging/systemd
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/notification_units
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/notification_units/verify.cmake)
