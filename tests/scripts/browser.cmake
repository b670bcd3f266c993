# The game in a real browser against a real server (tests/browser): a
# headless Chromium driven over its DevTools protocol loads /play/ from
# eggfall-server on SQLite. Registered when the browser build's page is
# given (scripts/test.sh builds it with scripts/build-web.sh and passes it);
# each case is a test of its own.
set(EGGFALL_WEB_PAGE "" CACHE PATH "The page scripts/build-web.sh made (build-web/web)")
if(EGGFALL_WEB_PAGE)
  find_program(EGGFALL_NODE node REQUIRED)
  foreach(case main_screen autoplay_board touch_run save_reload offline)
    add_test(NAME browser.${case}
             COMMAND ${EGGFALL_NODE} ${PROJECT_SOURCE_DIR}/tests/browser/browser_test.mjs ${case})
    # Generous: on two loaded cores the page's software GL runs slowly; a
    # case waits for what it checks and fails on a wrong answer, not a slow one.
    set_tests_properties(browser.${case} PROPERTIES TIMEOUT 900
      ENVIRONMENT "EGGFALL_BIN=${PROJECT_BINARY_DIR}/bin;EGGFALL_WEB_ROOT=${EGGFALL_WEB_PAGE};NODE_PATH=/usr/share/nodejs")
  endforeach()
endif()
