# Ctrl+C in scripts/play.sh lets the game quit before the local server stops.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME play_script_ctrl_c
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/play_script.py
                   ${PROJECT_SOURCE_DIR}/scripts/play.sh $<TARGET_FILE_DIR:eggfall>/..)
  set_tests_properties(play_script_ctrl_c PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                                                    RESOURCE_LOCK x_display)
endif()
