# The real game window dragged smaller than the smallest window the game
# opens goes back to it.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME desktop_window_smallest
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/window_smallest.py
                   $<TARGET_FILE:eggfall>)
  set_tests_properties(desktop_window_smallest PROPERTIES TIMEOUT 300)
endif()
