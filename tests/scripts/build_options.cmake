# The build's options: the game alone and the server alone configure, each
# looking only for its own libraries, with neither tests nor benchmarks.
# Configure only (a few seconds each): the full build covers the code.
if(CMAKE_SCRIPT_MODE_FILE)
  function(configure name)
    set(dir ${WORK_DIR}/${name})
    file(REMOVE_RECURSE ${dir})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} ${ARGN}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: configuring with ${ARGN} failed:\n${out}${err}")
    endif()
    file(READ ${dir}/CMakeCache.txt cache)
    set(cache "${cache}" PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
  endfunction()
  function(expect_not name pattern what)
    if(cache MATCHES "${pattern}")
      message(FATAL_ERROR "${name}: looked for ${what} (${CMAKE_MATCH_0})")
    endif()
  endfunction()
  function(expect name pattern what)
    if(NOT cache MATCHES "${pattern}")
      message(FATAL_ERROR "${name}: did not look for ${what}")
    endif()
  endfunction()

  configure(game -DEGGFALL_BUILD_SERVER=OFF)
  expect(game "SFML_DIR:[A-Z]+=[^\n]*SFML" "SFML")
  expect_not(game "\nPQXX_[A-Z_]+:[^\n]*=[^\n]+|\nHTTPLIB_[A-Z_]+:[^\n]*=|\nSQLite3_INCLUDE_DIR:[^\n]*=|Boost_DIR:[^\n]*=[^\n]*[Bb]oost"
             "a server library")
  expect_not(game "GTest_DIR:[^\n]*=[^\n]*GTest" "GoogleTest")
  if(NOT out MATCHES "Tests are built only with both")
    message(FATAL_ERROR "game: does not say why there are no tests:\n${out}")
  endif()
  message(STATUS "the game alone configures without the server's libraries")

  configure(server -DEGGFALL_BUILD_GAME=OFF)
  expect(server "\nPQXX_FOUND:INTERNAL=1" "libpqxx")
  expect_not(server "SFML_DIR:[^\n]*=[^\n]*SFML|\nX11_X11_LIB:[^\n]*=[^\n]+|\nSYSTEMD_[A-Z_]+:[^\n]*="
             "a desktop library")
  message(STATUS "the server alone configures without the desktop's libraries")

  configure(untested -DEGGFALL_BUILD_TESTS=OFF -DEGGFALL_BUILD_BENCHMARKS=OFF)
  expect_not(untested "GTest_DIR:[^\n]*=[^\n]*GTest|benchmark_DIR:[^\n]*=[^\n]*benchmark"
             "the test or benchmark libraries")
  message(STATUS "a build without tests and benchmarks looks for neither")
  file(REMOVE_RECURSE ${WORK_DIR})
else()
  add_test(NAME build.options_configure_what_they_build
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/build_options
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(build.options_configure_what_they_build PROPERTIES TIMEOUT 300)
endif()
