# Fuzzes the save-file reader for a bounded time with libFuzzer. Needs clang
# with the fuzzer runtime; without it the test is left out (and configure
# says so).
find_program(EGGFALL_FUZZ_CXX NAMES clang++ clang++-14)
set(_fuzz_dir ${PROJECT_BINARY_DIR}/fuzz)
set(_fuzz_ok FALSE)
if(EGGFALL_FUZZ_CXX)
  file(MAKE_DIRECTORY ${_fuzz_dir})
  file(WRITE ${_fuzz_dir}/probe.cpp
       "#include <cstdint>\n#include <cstddef>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${EGGFALL_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${_fuzz_dir}/probe.cpp
            -o ${_fuzz_dir}/probe
    RESULT_VARIABLE _probe_result OUTPUT_QUIET ERROR_QUIET)
  if(_probe_result EQUAL 0)
    set(_fuzz_ok TRUE)
  endif()
endif()

if(NOT _fuzz_ok)
  message(STATUS "Save-file fuzzing: no clang with -fsanitize=fuzzer, test fuzz.save_file left out")
  return()
endif()

set(_fuzz_bin ${_fuzz_dir}/save_file_fuzz)
set(_fuzz_sources
    ${PROJECT_SOURCE_DIR}/tests/fuzz/SaveFileFuzz.cpp
    ${PROJECT_SOURCE_DIR}/src/game/GameData.cpp
    ${PROJECT_SOURCE_DIR}/src/game/GameDataJson.cpp
    ${PROJECT_SOURCE_DIR}/src/game/NrbfString.cpp)
get_target_property(_json_includes nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
set(_fuzz_includes -I${PROJECT_SOURCE_DIR}/src)
foreach(dir IN LISTS _json_includes)
  list(APPEND _fuzz_includes -I${dir})
endforeach()
add_custom_command(
  OUTPUT ${_fuzz_bin}
  COMMAND ${EGGFALL_FUZZ_CXX} -std=c++20 -O1 -g -fno-omit-frame-pointer
          -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all ${_fuzz_includes}
          ${_fuzz_sources} -o ${_fuzz_bin}
  DEPENDS ${_fuzz_sources} ${PROJECT_SOURCE_DIR}/src/game/GameData.h
          ${PROJECT_SOURCE_DIR}/src/game/GameDataJson.h ${PROJECT_SOURCE_DIR}/src/game/NrbfString.h
          ${PROJECT_SOURCE_DIR}/src/game/NotificationAndroid.h
  COMMENT "Building the save-file fuzzer with clang"
  VERBATIM)
add_custom_target(save_file_fuzz ALL DEPENDS ${_fuzz_bin})

# New inputs go to the build tree's corpus; the seeds stay read-only.
file(MAKE_DIRECTORY ${_fuzz_dir}/save_corpus)
add_test(NAME fuzz.save_file
         COMMAND ${_fuzz_bin} -max_total_time=25 -timeout=10 -rss_limit_mb=2048
                 -dict=${PROJECT_SOURCE_DIR}/tests/fuzz/save_file.dict
                 ${_fuzz_dir}/save_corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/save_corpus)
set_tests_properties(fuzz.save_file PROPERTIES
  TIMEOUT 120
  LABELS fuzz
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
