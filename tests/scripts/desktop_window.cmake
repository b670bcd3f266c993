# The real game window under Xvfb: a few seconds of autoplay, then the
# screenshot written at quit must be a picture of the game, not a blank.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME desktop_window_screenshot
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/desktop_window.py
                   $<TARGET_FILE:eggfall> 300)
  set_tests_properties(desktop_window_screenshot PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                                                     RESOURCE_LOCK x_display)
endif()
