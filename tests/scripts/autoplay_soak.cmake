# An hour of play at 60 frames per second by the autoplay bot, headless.
# Checks that the bot scored, that every one of the seven events started at
# least once, that it watched rewarded ads for continues and a head start
# (spending tickets) and that the tickets were back to 3 in the save file
# written at quit, and that neither pool grew past the most objects it ever had
# out at once nor lost any (the spawner logs its pools at quit). The bot
# also pauses and resumes at random moments through the pause button (some
# of them while the resume countdown runs), leaves runs through MENU during
# announcements and events, and reports a fault whenever a run does not
# start from its start values or an event runs outside a run. Headless
# frames run as fast as they compute, so the hour takes seconds. The run is
# seeded, so it plays the same hour every time: a fault shows on every run,
# never one run in fifteen.
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR}
            ${EGGFALL} --headless --autoplay --mischief --frames 216000 --seed 2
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
     "Autoplay mischief => ([0-9]+) pauses, ([0-9]+) in a resume countdown, ([0-9]+) runs left during events, ([0-9]+) faults")
    message(FATAL_ERROR "no mischief summary in the log")
  endif()
  if(NOT CMAKE_MATCH_4 EQUAL 0)
    set(count ${CMAKE_MATCH_4})
    string(REGEX MATCHALL "Autoplay fault => [^\n]*" faults "${log}")
    message(FATAL_ERROR "${count} faults: ${faults}")
  endif()
  if(CMAKE_MATCH_1 EQUAL 0 OR CMAKE_MATCH_2 EQUAL 0 OR CMAKE_MATCH_3 EQUAL 0)
    message(FATAL_ERROR "the bot did not pause (${CMAKE_MATCH_1}), pause in a resume countdown "
                        "(${CMAKE_MATCH_2}) and leave runs during events (${CMAKE_MATCH_3})")
  endif()
  message(STATUS "${CMAKE_MATCH_1} pauses, ${CMAKE_MATCH_2} in a resume countdown, "
                 "${CMAKE_MATCH_3} runs left during events, no faults")
  if(NOT log MATCHES
     "([0-9]+) continues, ([0-9]+) head starts, ([0-9]+) tickets used, ([0-9]+) tickets at quit")
    message(FATAL_ERROR "no rewarded-ad counts in the autoplay summary")
  endif()
  if(CMAKE_MATCH_1 EQUAL 0 OR CMAKE_MATCH_2 EQUAL 0)
    message(FATAL_ERROR
            "an hour of play had ${CMAKE_MATCH_1} continues and ${CMAKE_MATCH_2} head starts")
  endif()
  if(NOT CMAKE_MATCH_3 EQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "${CMAKE_MATCH_1} continues spent ${CMAKE_MATCH_3} tickets")
  endif()
  if(NOT CMAKE_MATCH_4 EQUAL 3)
    message(FATAL_ERROR "the tickets were ${CMAKE_MATCH_4} at quit, not refilled to 3")
  endif()
  message(STATUS "${CMAKE_MATCH_1} continues, ${CMAKE_MATCH_2} head starts")
  file(GLOB_RECURSE saves ${WORK_DIR}/*gamedata.txt)
  if(NOT saves)
    message(FATAL_ERROR "no save file was written")
  endif()
  list(GET saves 0 save)
  file(STRINGS ${save} saved REGEX "continueTicket")
  if(NOT saved MATCHES "\"continueTicket\":3[,}]")
    message(FATAL_ERROR "the save file written at quit does not hold 3 tickets: ${saved}")
  endif()
  if(NOT log MATCHES
     "Pools at quit => eggs: ([0-9]+) made, ([0-9]+) peak in flight, ([0-9]+) ready, ([0-9]+) out; traps: ([0-9]+) made, ([0-9]+) peak in flight, ([0-9]+) ready, ([0-9]+) out")
    message(FATAL_ERROR "no pool line in the log")
  endif()
  # A pool starts with 10 copies and makes another only while all it has are
  # out, so it never holds more than the most objects ever out at once. Every
  # copy is either back in its pool or still out: one that is neither was
  # hidden without being returned, and such losses make a pool grow run
  # after run.
  foreach(pool "eggs;${CMAKE_MATCH_1};${CMAKE_MATCH_2};${CMAKE_MATCH_3};${CMAKE_MATCH_4}"
               "traps;${CMAKE_MATCH_5};${CMAKE_MATCH_6};${CMAKE_MATCH_7};${CMAKE_MATCH_8}")
    list(GET pool 0 name)
    list(GET pool 1 made)
    list(GET pool 2 peak)
    list(GET pool 3 ready)
    list(GET pool 4 out)
    set(limit 10)
    if(peak GREATER 10)
      set(limit ${peak})
    endif()
    if(made GREATER limit)
      message(FATAL_ERROR "the ${name} pool made ${made} objects for a peak of ${peak} in flight")
    endif()
    math(EXPR accounted "${ready} + ${out}")
    if(NOT made EQUAL accounted)
      message(FATAL_ERROR
              "the ${name} pool made ${made} objects but ${ready} are ready and ${out} out")
    endif()
    message(STATUS "${name} pool: ${made} made, peak ${peak} in flight, ${ready} ready, ${out} out")
  endforeach()
else()
  add_test(NAME playfield_autoplay_soak
           COMMAND ${CMAKE_COMMAND} -DEGGFALL=$<TARGET_FILE:eggfall>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/autoplay_soak
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(playfield_autoplay_soak PROPERTIES TIMEOUT 600 LABELS soak)
endif()
