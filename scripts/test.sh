#!/bin/sh
# Builds everything and runs every test. Installs what it needs first.
# The tests run on a private X display (Xvfb), so the window, screenshot
# and frost shader tests run here and in CI instead of skipping.
#   EGGFALL_BUILD_DIR   the build folder (default: build/ in the source tree);
#                       the clang build goes beside it, in <folder>-clang
#   EGGFALL_WEB_BUILD_DIR  the browser build (default: build-web/); its page
#                       is what the browser tests load
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --test
# Every tracked C++ file as clang-format makes it: seconds, so it goes first.
"$root/scripts/check-format.sh"
build="${EGGFALL_BUILD_DIR:-$root/build}"
jobs=$(nproc 2>/dev/null || echo 2)
# The same game for the browser, which the browser tests play.
"$root/scripts/build-web.sh"
web="${EGGFALL_WEB_BUILD_DIR:-$root/build-web}/web"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEGGFALL_WEB_PAGE="$web"
cmake --build "$build" -j"$jobs"
cd "$build"
# A display number of our own to start from, so runs side by side on one
# machine do not race for the same free number. -noreset: the tests' windows
# come and go in parallel, and a server that resets whenever its last client
# leaves would refuse the next one mid-reset.
xvfb-run -n $((100 + $$ % 800)) -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure -j"$jobs" --timeout 1800
# The same sources through clang, so code only one compiler accepts does not
# land (built, not run again: the tests above ran on the same code).
CXX=clang++ cmake -S "$root" -B "$build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build-clang" -j"$jobs"
# The game server and the game's client of it once more under
# ThreadSanitizer: the server's threads (workers, the score batcher, the
# checkpointer, the listeners) and the client's requests. A build of its
# own, of those tests' executables only (with the server and the game they
# start); any report fails its test. The full-disk tests are left out: they
# ran above, test no threads of their own, and their timing is the disk's.
# -Wno-tsan: GCC notes that the
# sanitizer cannot see the fences inside libstdc++'s own atomics, once per
# file that includes them; nothing of ours uses a bare fence.
cmake -S "$root" -B "$build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -Wno-tsan" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DEGGFALL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build-tsan" -j"$jobs" --target test_backend test_server
cd "$build-tsan"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=4 suppressions=$root/tests/tsan.supp" \
  xvfb-run -n $((100 + ($$ + 400) % 800)) -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure -j"$jobs" --timeout 1800 -L '^(backend|server)$' -E '^DiskFull\.'
