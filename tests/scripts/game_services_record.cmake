# The game services' record file through the real game: a signed-in player's
# catches unlock score achievements and raise the leaderboard best in
# gameservices.json in the data folder; the record and the sign-in outlive a
# restart; entries the build does not know are kept; and a damaged file is
# logged, set aside, and the game plays on.
if(CMAKE_SCRIPT_MODE_FILE)
  set(record ${WORK_DIR}/eggfall/gameservices.json)
  function(play frames out_log)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR}
              ${EGGFALL} --headless --autoplay --frames ${frames} --seed 3
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "eggfall exited with ${rc}:\n${out}${err}")
    endif()
    set(${out_log} "${out}${err}" PARENT_SCOPE)
  endfunction()
  function(expect_unlocked json id)
    string(JSON unlocked ERROR_VARIABLE missing GET "${json}" achievements ${id} unlocked)
    if(missing OR NOT unlocked)
      message(FATAL_ERROR "${id} is not unlocked in the record:\n${json}")
    endif()
  endfunction()

  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR}/eggfall)
  file(WRITE ${record} [=[{
  "version": 1, "player": "Hen", "signed_in": true,
  "leaderboards": {"CgkI_eggfall_high": {"best": 3}, "CgkI_another_game1": {"best": 99}},
  "achievements": {}
}]=])

  # A signed-in player plays ten minutes.
  play(36000 log)
  string(FIND "${log}" "<Game Services> Signed in again as Hen" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the returning player was not signed in again")
  endif()
  file(READ ${record} json)
  expect_unlocked("${json}" CgkI_eggfall_ach1)
  expect_unlocked("${json}" CgkI_eggfall_ach2)
  string(JSON best GET "${json}" leaderboards CgkI_eggfall_high best)
  if(best LESS 500)
    message(FATAL_ERROR "the leaderboard best is ${best} after unlocking the 500 achievement")
  endif()
  string(JSON other GET "${json}" leaderboards CgkI_another_game1 best)
  if(NOT other EQUAL 99)
    message(FATAL_ERROR "an entry this build does not know was lost")
  endif()

  # A restart: a few seconds of play lose nothing.
  play(300 log)
  file(READ ${record} again)
  expect_unlocked("${again}" CgkI_eggfall_ach2)
  string(JSON best_again GET "${again}" leaderboards CgkI_eggfall_high best)
  if(best_again LESS best)
    message(FATAL_ERROR "the best fell from ${best} to ${best_again} over a restart")
  endif()

  # A damaged record.
  set(damaged "{\"achievements\": {\"CgkI_eggfall_ach1\": ")
  file(WRITE ${record} "${damaged}")
  play(36000 log)
  string(FIND "${log}" "is not valid JSON" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the damaged record was not logged:\n${log}")
  endif()
  file(READ ${record}.corrupt-1 kept)
  if(NOT kept STREQUAL damaged)
    message(FATAL_ERROR "the damaged record was not kept aside as it was")
  endif()
  # The record is a valid one again, and the next start meets no damage.
  file(READ ${record} after)
  string(JSON version ERROR_VARIABLE bad GET "${after}" version)
  if(bad)
    message(FATAL_ERROR "the record is still damaged after a run: ${after}")
  endif()
  play(60 log)
  string(FIND "${log}" "Game services record" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the damage was met again on the next start:\n${log}")
  endif()
else()
  add_test(NAME game_services_record
           COMMAND ${CMAKE_COMMAND} -DEGGFALL=$<TARGET_FILE:eggfall>
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/game_services_record
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(game_services_record PROPERTIES TIMEOUT 600)
endif()
