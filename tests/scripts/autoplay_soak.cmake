# An hour of play at 60 frames per second by the autoplay bot, headless.
# Checks that the bot scored, that every one of the seven events started at
# least once, and that neither pool grew past the most objects it ever had
# out at once (the spawner logs its pools at quit).
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR}
            ${EGGFALL} --headless --autoplay --frames 216000
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(log "${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "eggfall exited with ${rc}")
  endif()
  foreach(event "Frozen Eggs" "Egg Frenzy" "Bomb Rain" "Bomb Strike" "Grow Down" "Lazyness"
                "Drunky")
    string(FIND "${log}" "Event is starting => ${event}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the event ${event} never started in an hour of play")
    endif()
  endforeach()
  if(NOT log MATCHES "Autoplay => [0-9]+ runs, best score ([0-9]+)")
    message(FATAL_ERROR "no autoplay summary in the log")
  endif()
  if(CMAKE_MATCH_1 EQUAL 0)
    message(FATAL_ERROR "the bot never scored")
  endif()
  message(STATUS "best score ${CMAKE_MATCH_1}")
  if(NOT log MATCHES
     "Pools at quit => eggs: ([0-9]+) made, ([0-9]+) peak in flight, [0-9]+ ready; traps: ([0-9]+) made, ([0-9]+) peak in flight")
    message(FATAL_ERROR "no pool line in the log")
  endif()
  # A pool starts with 10 copies and makes another only while all it has are
  # out; objects deactivated without going back to their pool make it grow.
  foreach(pair "${CMAKE_MATCH_1};${CMAKE_MATCH_2};eggs" "${CMAKE_MATCH_3};${CMAKE_MATCH_4};traps")
    list(GET pair 0 made)
    list(GET pair 1 peak)
    list(GET pair 2 name)
    set(limit 10)
    if(peak GREATER 10)
      set(limit ${peak})
    endif()
    if(made GREATER limit)
      message(FATAL_ERROR "the ${name} pool made ${made} objects for a peak of ${peak} in flight")
    endif()
    message(STATUS "${name} pool: ${made} made, peak ${peak} in flight")
  endforeach()
else()
  add_test(NAME playfield_autoplay_soak
           COMMAND ${CMAKE_COMMAND} -DEGGFALL=$<TARGET_FILE:eggfall>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/autoplay_soak
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(playfield_autoplay_soak PROPERTIES TIMEOUT 3600 LABELS soak)
endif()
