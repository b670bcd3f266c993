#!/bin/sh
# Writes the README's screenshots from the real game window under Xvfb:
#   main.png           the main screen, a moment after start
#   event_<name>.png   each of the seven event announcements, mid-countdown
#   hearts.png         the game screen just after a bomb took a heart
#   lose.png           the lose screen
# A seeded bot run replays frame for frame (--fixed-step), so plan.py finds
# the frame of each picture in quick headless runs and the window is opened
# once a picture, three at a time.
# Usage: docs/screenshots/make.sh [path/to/eggfall]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
eggfall=${1:-$here/../../build/bin/eggfall}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A screen tall enough for the full 540 x 960 window.
# Each run starts looking for a free display number at its own, so runs side
# by side do not race for one.
display=$((200 + ($$ % 100) * 10))
shoot() { # NAME FRAMES [ARGS...]
  name=$1 frames=$2
  shift 2
  mkdir -p "$work/$name"
  display=$((display + 1))
  XDG_DATA_HOME="$work/$name" xvfb-run -n "$display" -a -s "-screen 0 1280x1200x24" "$eggfall" --fixed-step \
    --frames "$frames" --screenshot "$here/$name.png" "$@" >"$work/$name.log" 2>&1 ||
    { echo "$name: the run failed; see below" >&2; cat "$work/$name.log" >&2; return 1; }
  echo "$name.png after $frames frames"
}

shoot main 120
python3 "$here/plan.py" "$eggfall" >"$work/plan"
running=0
while read -r name seed frames; do
  shoot "$name" "$frames" --autoplay --seed "$seed" &
  running=$((running + 1))
  if [ $running -ge 3 ]; then
    wait
    running=0
  fi
done <"$work/plan"
wait
