# The game and the reference game server together, headless: guest login at
# start, the best score uploaded at quit and held by the server.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND AND TARGET eggfall-server)
  add_test(NAME online_headless_login_and_quit_upload
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/online_headless.py
                   $<TARGET_FILE:eggfall> $<TARGET_FILE:eggfall-server>)
  set_tests_properties(online_headless_login_and_quit_upload PROPERTIES TIMEOUT 300)
endif()
