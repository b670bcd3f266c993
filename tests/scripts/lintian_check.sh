#!/bin/sh
# Debian's package checker reads both packages CPack makes, eggfall and
# eggfall-server, and finds no error in either. Its warnings and notes are
# printed for the reader; any error fails.
# Usage: lintian_check.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "lintian check: $*" >&2; exit 1; }

command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh --test installs it)"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
game=$(ls "$work"/deb/eggfall_*.deb) || fail "no eggfall package"
server=$(ls "$work"/deb/eggfall-server_*.deb) || fail "no eggfall-server package"
status=0
lintian --fail-on error --display-info --tag-display-limit 0 "$game" "$server" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then fail "errors in the packages"; fi
[ $status -eq 0 ] || fail "lintian exited $status"
echo "lintian check: no error in $(basename "$game") and $(basename "$server")"
