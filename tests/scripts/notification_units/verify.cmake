# Run by the notification_units_verify test (cmake -P).
if(NOT ANALYZE)
  message(FATAL_ERROR "systemd-analyze is not installed (scripts/packages.txt installs systemd)")
endif()
if(NOT EXISTS ${UNITS}/eggfall-notifications.service)
  message(FATAL_ERROR "the build wrote no units in ${UNITS}")
endif()
# A user manager wants a runtime folder of its own; a clean one per run.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/runtime)
file(CHMOD ${WORK}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# --man=no: whether the man pages that Documentation= names are on this
# machine is none of the units' business, and a fresh Debian has no man-db.
foreach(mode --user --system)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_RUNTIME_DIR=${WORK}/runtime
            ${ANALYZE} ${mode} --man=no verify
            ${UNITS}/eggfall-notifications.timer ${UNITS}/eggfall-notifications.service
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "systemd-analyze ${mode} verify: ${status}\n${out}${err}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "systemd-analyze ${mode} verify failed")
  endif()
  # Complaints about our own files fail the test even when it exits 0.
  if("${out}${err}" MATCHES "eggfall-notifications")
    message(FATAL_ERROR "systemd-analyze ${mode} found something to say about the units")
  endif()
endforeach()
