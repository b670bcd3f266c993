# The play field's peak frame (both events running, the pools grown) makes
# no heap allocation: bench_playfield's count, read from its JSON, must be 0.
# The count does not depend on the machine's speed, only on the frames run.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${BENCH} --benchmark_filter=BM_PlayfieldPeakAllocations
                          --benchmark_min_time=0.3 --benchmark_format=json
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bench_playfield failed (${rc}): ${err}")
  endif()
  string(JSON count LENGTH "${out}" benchmarks)
  if(count EQUAL 0)
    message(FATAL_ERROR "bench_playfield ran no peak-allocation benchmark:\n${out}")
  endif()
  string(JSON allocs GET "${out}" benchmarks 0 allocs_per_frame)
  string(JSON frames GET "${out}" benchmarks 0 iterations)
  if(NOT allocs EQUAL 0)
    message(FATAL_ERROR "the peak frame allocates: ${allocs} heap allocations a frame over ${frames} frames")
  endif()
  message(STATUS "the peak frame made no heap allocation in ${frames} frames")
elseif(TARGET bench_playfield)
  add_test(NAME playfield.peak_frame_allocates_nothing
           COMMAND ${CMAKE_COMMAND} -DBENCH=$<TARGET_FILE:bench_playfield>
                   -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(playfield.peak_frame_allocates_nothing PROPERTIES TIMEOUT 300)
endif()
