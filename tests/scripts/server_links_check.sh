#!/bin/sh
# server_links_check.sh SERVER GAME: fails when SERVER loads a desktop
# library, or when GAME does not (then the pattern has gone stale).
set -eu
server="$1"
game="$2"
desktop='libsfml|libX11|libGL|libopenal|libsystemd|libxcb'
server_libs=$(ldd "$server")
game_libs=$(ldd "$game")
status=0
if echo "$server_libs" | grep -E "$desktop"; then
  echo "$server loads the desktop libraries above" >&2
  status=1
fi
for lib in libsfml-graphics libsfml-audio libX11 libopenal libsystemd; do
  if ! echo "$game_libs" | grep -q "$lib"; then
    echo "$game does not load $lib: the check's pattern no longer matches the desktop" >&2
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "$server loads $(echo "$server_libs" | wc -l) libraries, none of the desktop's"
fi
exit $status
