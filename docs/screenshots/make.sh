#!/bin/sh
# Writes the README's screenshots from the real game window under Xvfb:
#   main.png   the main screen, a moment after start
#   event.png  the game screen while an event runs (the bot plays until an
#              event has been announced, then a little longer)
# Usage: docs/screenshots/make.sh [path/to/eggfall]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
eggfall=${1:-$here/../../build/bin/eggfall}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { XDG_DATA_HOME=$work xvfb-run -a -s "-screen 0 1280x1024x24" "$eggfall" "$@"; }

run --frames 120 --screenshot "$here/main.png" >/dev/null 2>&1

# Events are drawn every 20 to 50 s of play and last 10 s; try longer runs
# until one quits within 8 s of an event starting (lines are stamped with
# the time they arrive).
# The run is still on (no dialog over it): the pause control's orange shows.
playing() {
  python3 - "$1" "$here/../../tests/scripts" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from desktop_window import read_png
w, h, bpp, rows = read_png(sys.argv[1])
r, g, b = rows[50][50 * bpp:50 * bpp + 3]
sys.exit(0 if r > 200 and 80 < g < 200 and b < 120 else 1)
PY
}
stamp() { while IFS= read -r line; do echo "$(date +%s.%N) $line"; done; }
for frames in 1500 2100 2700 3300 3900 4500 5100; do
  rm -rf "$work/eggfall"
  run --autoplay --frames "$frames" --screenshot "$work/shot.png" 2>&1 | stamp >"$work/log" || true
  started=$(grep "Event is starting" "$work/log" | tail -1 | cut -d' ' -f1)
  ended=$(grep "Screenshot written" "$work/log" | tail -1 | cut -d' ' -f1)
  if [ -n "$started" ] && [ -n "$ended" ] &&
     awk -v a="$started" -v b="$ended" 'BEGIN { exit !(b - a < 8) }' &&
     playing "$work/shot.png"; then
    cp "$work/shot.png" "$here/event.png"
    echo "event.png after $frames frames: $(grep 'Event is starting' "$work/log" | tail -1 | cut -d' ' -f2-)"
    exit 0
  fi
done
echo "no run ended during an event; event.png not updated" >&2
exit 1
