#!/bin/sh
# Installs the Debian packages of scripts/packages.txt that are missing.
#   setup.sh --play    what running a built game needs
#   setup.sh --build   that and what building adds (scripts/play.sh)
#   setup.sh --test    everything, tests included (the default; CI)
#   setup.sh --print [--play|--build|--test]   list the packages, install nothing
# apt-get update runs only when something has to be installed. Recommends
# are not installed. A player's lists (--play, --build) hold no service, so
# their install leaves the machine's policy alone and nothing starts (a fresh
# Debian root checks it: packaging/check-fresh-root.sh). The test list holds
# servers (PostgreSQL, nginx, Redis): for its install a policy-rc.d that
# refuses every start is in place (unless one is there already), so they
# stay stopped; the tests start their own on private ports.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
sections="play build test"
print=no
for arg in "$@"; do
  case "$arg" in
    --play) sections="play" ;;
    --build) sections="play build" ;;
    --test) sections="play build test" ;;
    --print) print=yes ;;
    *) echo "setup: unknown option '$arg' (--play, --build, --test, --print)" >&2; exit 2 ;;
  esac
done

# The packages of the chosen sections, in file order.
packages() {
  awk -v want=" $sections " '
    /^[[:space:]]*(#|$)/ { next }
    /^\[[a-z]+\]$/ { section = substr($0, 2, length($0) - 2); next }
    index(want, " " section " ") { print $1 }
  ' "$here/packages.txt"
}

if [ "$print" = yes ]; then
  packages
  exit 0
fi

missing=""
for pkg in $(packages); do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
if [ -z "$missing" ]; then
  exit 0
fi
echo "setup: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: installing needs root: run this as root, or install sudo" >&2
    exit 1
  fi
  SUDO="sudo"
fi

policy=/usr/sbin/policy-rc.d
ours=no
if [ "$sections" = "play build test" ] && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Written by eggfall scripts/setup.sh for the length of an install.\nexit 101\n' |
    $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  ours=yes
fi
cleanup() { if [ "$ours" = yes ]; then $SUDO rm -f "$policy"; fi; }
trap cleanup EXIT INT TERM

$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
