# Runs recorded by the real game, headless and in the window (under Xvfb,
# frames as long as they took), replay to the score and state digest the
# game logged when it recorded them, and as the bot's runs (the bot played
# them all); a cut record is refused with a clear
# error and a non-zero exit.
if(CMAKE_SCRIPT_MODE_FILE)
  if("$ENV{DISPLAY}" STREQUAL "")
    message(FATAL_ERROR "needs a display (scripts/test.sh runs the tests on Xvfb)")
  endif()

  # Replays every run the log says was recorded (the k-th went to
  # runs/last-k.egrr) and compares score and digest.
  function(check_replays mode dir log)
    string(REGEX MATCHALL "Run recorded => [0-9]+ frames, [0-9]+ bytes, score -?[0-9]+[^\n]*state [0-9a-f]+"
                 lines "${log}")
    list(LENGTH lines count)
    if(count EQUAL 0)
      message(FATAL_ERROR "${mode}: no run was recorded")
    endif()
    if(count GREATER 20)
      set(count 20)
    endif()
    math(EXPR last "${count} - 1")
    foreach(k RANGE ${last})
      list(GET lines ${k} line)
      string(REGEX MATCH "([0-9]+) frames, ([0-9]+) bytes, score (-?[0-9]+).*state ([0-9a-f]+)" _
                   "${line}")
      set(frames ${CMAKE_MATCH_1})
      set(bytes ${CMAKE_MATCH_2})
      set(score ${CMAKE_MATCH_3})
      set(digest ${CMAKE_MATCH_4})
      math(EXPR slot "${k} + 1")
      if(slot LESS 10)
        set(slot "0${slot}")
      endif()
      set(file ${dir}/eggfall/runs/last-${slot}.egrr)
      execute_process(COMMAND ${EGGFALL} --headless --replay ${file}
                      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${mode}: replaying ${file} failed (${rc}): ${err}")
      endif()
      if(NOT out MATCHES "score ${score}\ndigest ${digest}\nframes ${frames}\n")
        message(FATAL_ERROR "${mode}: ${file} (score ${score}, state ${digest}, ${frames} frames) "
                            "replayed to:\n${out}")
      endif()
      # Every run here is the bot's, and the replay must see it so; only a
      # run the quit cut before its start countdown (3 s) ended has no
      # steering to compare.
      set(bot "")
      if(frames GREATER 300)
        if(NOT out MATCHES "\nbot yes\n")
          message(FATAL_ERROR "${mode}: ${file}, the bot's own run, is not seen as the bot's:\n${out}")
        endif()
        set(bot ", seen as the bot's")
      endif()
      message(STATUS "${mode}: run ${slot}, ${frames} frames in ${bytes} bytes, score ${score}: "
                     "replayed to the same state${bot}")
    endforeach()
  endfunction()

  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR}/headless ${WORK_DIR}/window)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR}/headless
            ${EGGFALL} --headless --autoplay --seed 9 --frames 20000
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the headless game exited with ${rc}")
  endif()
  check_replays(headless ${WORK_DIR}/headless "${out}${err}")

  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR}/window
            ${EGGFALL} --autoplay --frames 1500
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game window exited with ${rc}")
  endif()
  check_replays(window ${WORK_DIR}/window "${out}${err}")

  # The window shows a kept run as it was played, and ends where it ended.
  if(NOT "${out}${err}" MATCHES "Run recorded => ([0-9]+) frames, [0-9]+ bytes, score (-?[0-9]+)[^\n]*state ([0-9a-f]+)")
    message(FATAL_ERROR "window: no run recorded")
  endif()
  set(expected "Replay => score ${CMAKE_MATCH_2}, ${CMAKE_MATCH_1} frames, state ${CMAKE_MATCH_3}")
  execute_process(COMMAND ${EGGFALL} --replay ${WORK_DIR}/window/eggfall/runs/last-01.egrr
                          --screenshot ${WORK_DIR}/replay.png
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" MATCHES "${expected}")
    message(FATAL_ERROR "window replay (${rc}) did not end with '${expected}':\n${out}${err}")
  endif()
  if(NOT EXISTS ${WORK_DIR}/replay.png)
    message(FATAL_ERROR "the window replay wrote no screenshot")
  endif()
  message(STATUS "window replay: ${expected}")

  file(READ ${WORK_DIR}/headless/eggfall/runs/last-01.egrr hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR half "${length} / 4 * 2")
  string(SUBSTRING "${hex}" 0 ${half} hex)
  file(WRITE ${WORK_DIR}/cut.hex "${hex}")
  execute_process(COMMAND ${Python3_EXECUTABLE} -c
                          "import sys;open(sys.argv[2],'wb').write(bytes.fromhex(open(sys.argv[1]).read()))"
                          ${WORK_DIR}/cut.hex ${WORK_DIR}/cut.egrr RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not write the cut record")
  endif()
  execute_process(COMMAND ${EGGFALL} --headless --replay ${WORK_DIR}/cut.egrr
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(rc EQUAL 0 OR NOT err MATCHES "truncated run record")
    message(FATAL_ERROR "a cut record was not refused (${rc}): ${out}${err}")
  endif()
  message(STATUS "a cut record is refused: ${err}")
else()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME app_run_replay
           COMMAND ${CMAKE_COMMAND} -DEGGFALL=$<TARGET_FILE:eggfall>
                   -DPython3_EXECUTABLE=${Python3_EXECUTABLE}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/run_replay
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(app_run_replay PROPERTIES TIMEOUT 900 RESOURCE_LOCK x_display)
endif()
