# The installed game and its Debian package play from their own files.
add_test(NAME install.plays_from_installed_files
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install_check.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(install.plays_from_installed_files PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
# Both Debian packages pass Debian's package checker without an error.
add_test(NAME install.debian_packages_pass_lintian
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/lintian_check.sh ${PROJECT_BINARY_DIR})
set_tests_properties(install.debian_packages_pass_lintian PROPERTIES TIMEOUT 600)
