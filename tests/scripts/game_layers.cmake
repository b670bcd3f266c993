# The game's folders include only the folders below them (the order is in
# the script), so their libraries can link in layers.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME layers.game_folders_include_down
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/game_layers.py ${PROJECT_SOURCE_DIR})
endif()
