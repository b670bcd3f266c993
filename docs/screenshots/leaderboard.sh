#!/bin/sh
# Writes docs/screenshots/leaderboard.png and leaderboard_offline.png: the reference game server on a
# fresh SQLite database with a few players (names of 32 and 20 characters,
# one in Chinese and one with emoji among them), the real game window under
# Xvfb logging the guest in, and the trophy control pressed to open the board;
# then the server stopped and the board opened again (the no-server card).
# Prints the game's server lines (login, the quit's upload) as it goes.
# Usage: docs/screenshots/leaderboard.sh [build dir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT
(umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' > "$work/key")
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url="http://127.0.0.1:$port"
"$build/bin/eggfall-server" serve --listen "127.0.0.1:$port" --database "sqlite:$work/db" \
  --key-file "$work/key" >"$work/server.log" 2>&1 &
server=$!
i=0
until grep -q listening "$work/server.log" 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 100 ] || { cat "$work/server.log"; exit 1; }; sleep 0.1
done

# A few players, logged in and with scores, as their games would send them.
python3 - "$url" "$(cat "$work/key")" <<'PY'
import hashlib, sys, urllib.parse, urllib.request
url, key = sys.argv[1], sys.argv[2]
def sign(text):
    return hashlib.sha1(hashlib.md5(text.encode()).hexdigest().encode()).hexdigest()
def get(action, *pairs):
    signed = key + action + "".join(v for _, v in pairs)
    q = "".join("&%s=%s" % (k, urllib.parse.quote(v, safe="")) for k, v in pairs)
    urllib.request.urlopen("%s/tavolin/gameservices2.php?action=%s&apiKey=%s%s"
                           % (url, action, sign(signed), q)).read()
players = [("1001", "Maximiliana Wolfeschlegelsteiner", 4820), ("1002", "Grace", 4410),
           ("1003", "Bartholomew Fitzgera", 3975), ("1004", "\u674e\u5c0f\u9f8d", 3120),
           ("1005", "Margaret", 2890), ("1006", "Edsger \U0001F95A\U0001F525", 2400),
           ("1007", "Barbara", 1870), ("1008", "Ken", 1210), ("1009", "Dennis", 760)]
for uid, name, score in players:
    get("login", ("userId", uid), ("first_name", name), ("last_name", ""))
    get("updateScore", ("userId", uid), ("score", str(score)))
PY

# The player: a saved best of 2000, uploaded at the end of the first run or
# at quit; the guest login brings back the server's score.
export XDG_DATA_HOME="$work/data" EGGFALL_SERVER_URL="$url" EGGFALL_SERVER_KEY="$(cat "$work/key")"
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  "$0" --frames 600 --screenshot "$1/shot.png" >"$1/game.log" 2>&1 &
  game=$!
  i=0
  until grep -q "<Server> Logged In" "$1/game.log" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 300 ] || break; sleep 0.1
  done
  window=$(xdotool search --sync --name Eggfall | head -1)
  # The trophy control: lower left of the main screen.
  xdotool mousemove --window "$window" 80 760 click 1
  wait $game' "$build/bin/eggfall" "$work"
grep -E "<Server>" "$work/game.log" || true
cp "$work/shot.png" "$here/leaderboard.png"
echo "leaderboard.png written"

# The same with the server gone: the board's card says so in words.
kill $server 2>/dev/null
wait $server 2>/dev/null || true
server=""
export XDG_DATA_HOME="$work/offline"
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  "$0" --frames 400 --screenshot "$1/offline.png" >"$1/offline.log" 2>&1 &
  game=$!
  window=$(xdotool search --sync --name Eggfall | head -1)
  sleep 2
  xdotool mousemove --window "$window" 80 760 click 1
  wait $game' "$build/bin/eggfall" "$work"
cp "$work/offline.png" "$here/leaderboard_offline.png"
echo "leaderboard_offline.png written"
