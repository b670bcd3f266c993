# Quit signals take the game's ordinary quit path, headless and in a window.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME quit_signals_save_and_quit
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/quit_signals.py
                   $<TARGET_FILE:eggfall>)
  set_tests_properties(quit_signals_save_and_quit PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                                                      RESOURCE_LOCK x_display)
endif()
