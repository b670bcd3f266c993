#!/bin/sh
# Builds the game and the reference game server, starts the server on its
# embedded SQLite database on 127.0.0.1, plays, and stops the server when the
# game quits. Installs what playing and building need first (no server
# packages, nothing started as a system service). Extra arguments go to the
# game.
#   EGGFALL_BUILD_DIR   the build folder (default: build/ in the source tree)
#   EGGFALL_PORT        the local server's port (default 8765)
#   EGGFALL_SERVER_URL  play against this server instead; no local server is
#                       started and EGGFALL_SERVER_KEY must hold its key
#   EGGFALL_NO_BUILD=1  play the binaries already in the build folder (no
#                       package installs, no build)
#   EGGFALL_WEB_BUILD_DIR  the browser build (default: build-web/): when it
#                       holds the page (scripts/build-web.sh), the local server
#                       serves it too and its address is printed
#
# Ctrl+C in this terminal reaches the game alone: it quits the ordinary way
# (its last save and its score upload), and only then is the server, which
# runs in a session of its own, stopped.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${EGGFALL_BUILD_DIR:-$root/build}"
if [ "${EGGFALL_NO_BUILD:-}" != 1 ]; then
  "$root/scripts/setup.sh" --build
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$jobs" --target eggfall eggfall-server
fi

if [ -n "${EGGFALL_SERVER_URL:-}" ]; then
  exec "$build/bin/eggfall" "$@"
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}/eggfall"
mkdir -p "$data/server"
# The local server's shared key: made once, readable only by this user.
keyfile="$data/server/server.key"
if [ ! -s "$keyfile" ]; then
  (umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' > "$keyfile")
fi
port="${EGGFALL_PORT:-8765}"

# The browser page, when it was built: the same server serves it at /play/.
page="${EGGFALL_WEB_BUILD_DIR:-$root/build-web}/web"
# A session of its own: the terminal's Ctrl+C (sent to the whole foreground
# group) does not stop it under the game's quit upload.
start_server() {
  setsid "$build/bin/eggfall-server" serve --listen "127.0.0.1:$port" \
    --database "sqlite:$data/server/eggfall.db" --key-file "$keyfile" "$@" \
    > "$data/server/server.log" 2>&1 < /dev/null &
}
if [ -f "$page/index.html" ]; then
  start_server --web-root "$page"
else
  start_server
fi
server=$!
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT
# Ctrl+C and the like are the game's to handle: this script waits for it to
# finish quitting, then stops the server on its way out. (A trap that runs a
# command, unlike an ignored signal, leaves the game's own handling as it
# is.)
trap ':' INT TERM HUP

# Wait for the server's ready line (at most 10 s).
i=0
until grep -q "listening" "$data/server/server.log" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 $server 2>/dev/null; then
    echo "play: the game server did not start; see $data/server/server.log" >&2
    break
  fi
  sleep 0.1
done
if [ -f "$page/index.html" ]; then
  echo "play: the game in a browser, on this machine: http://127.0.0.1:$port/play/"
fi

status=0
EGGFALL_SERVER_URL="http://127.0.0.1:$port" EGGFALL_SERVER_KEY="$(cat "$keyfile")" \
  "$build/bin/eggfall" "$@" || status=$?
exit "$status"
