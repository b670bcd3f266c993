#!/bin/sh
# What scripts/setup.sh installs for a player (--build, the list play.sh
# uses) holds no server, load tool or test library; the full list has them.
set -eu
setup="$1"
player=$(sh "$setup" --print --build)
everything=$(sh "$setup" --print --test)
status=0
for pkg in postgresql nginx redis-server wrk libgtest-dev libgmock-dev libbenchmark-dev xvfb; do
  if echo "$player" | grep -qx "$pkg"; then
    echo "a player's install pulls in $pkg" >&2
    status=1
  fi
  if ! echo "$everything" | grep -qx "$pkg"; then
    echo "the test install misses $pkg" >&2
    status=1
  fi
done
for pkg in libsfml-dev cmake fonts-dejavu-core fonts-droid-fallback fonts-symbola; do
  if ! echo "$player" | grep -qx "$pkg"; then
    echo "a player's install misses $pkg" >&2
    status=1
  fi
done
exit $status
