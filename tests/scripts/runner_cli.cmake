# The runner as a player or a script starts it.
add_test(NAME runner.headless_600_frames
  COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/runner-data
          EGGFALL_SERVER_KEY=test-key
          $<TARGET_FILE:eggfall> --headless --frames 600)
add_test(NAME runner.help COMMAND $<TARGET_FILE:eggfall> --help)
set_tests_properties(runner.help PROPERTIES PASS_REGULAR_EXPRESSION "--frames N")
add_test(NAME runner.version COMMAND $<TARGET_FILE:eggfall> --version)
set_tests_properties(runner.version PROPERTIES PASS_REGULAR_EXPRESSION "eggfall [0-9]+\\.[0-9]+")
add_test(NAME runner.unknown_flag_fails COMMAND $<TARGET_FILE:eggfall> --fly)
set_tests_properties(runner.unknown_flag_fails PROPERTIES WILL_FAIL TRUE)
add_test(NAME runner.unreadable_settings_fail
  COMMAND $<TARGET_FILE:eggfall> --headless --frames 1 --settings /nonexistent/eggfall.conf)
set_tests_properties(runner.unreadable_settings_fail PROPERTIES WILL_FAIL TRUE)
