#!/bin/sh
# Installs the Debian packages of scripts/packages.txt that are missing.
#   setup.sh --play    what running a built game needs
#   setup.sh --build   that and what building adds (scripts/play.sh)
#   setup.sh --test    everything, tests included (the default; CI)
#   setup.sh --web     the browser build and its browser (scripts/build-web.sh)
#   setup.sh --print [--play|--build|--test]   list the packages, install nothing
# apt-get update runs only when something has to be installed. Recommends
# are not installed. A player's lists (--play, --build) hold no service, so
# their install leaves the machine's policy alone and nothing starts (a fresh
# Debian root checks it: packaging/check-fresh-root.sh). The test list holds
# servers (PostgreSQL, nginx, Redis): for its install a policy-rc.d that
# refuses every start is in place (unless one is there already), so they
# do not start; the tests start their own on private ports.
# Whatever the section, a system service that this install brought (the
# package or one it pulled in) and that its package enabled at boot is
# disabled again and stopped, and setup says which: a reboot starts none of
# them. Services that were on the machine before are left as they were.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
sections="play build test"
print=no
for arg in "$@"; do
  case "$arg" in
    --play) sections="play" ;;
    --build) sections="play build" ;;
    --test) sections="play build test" ;;
    --web) sections="web" ;;
    --print) print=yes ;;
    *) echo "setup: unknown option '$arg' (--play, --build, --test, --web, --print)" >&2; exit 2 ;;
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
before=$(mktemp)
cleanup() {
  rm -f "$before"
  if [ "$ours" = yes ]; then $SUDO rm -f "$policy"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

installed() {
  dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort
}
installed >"$before"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing

# The system units and init scripts of the packages this install added.
services=$(installed | comm -13 "$before" - | while read -r pkg; do dpkg-query -L "$pkg"; done |
  grep -E '^((/usr)?/lib/systemd/system/[^/@]+\.(service|socket|timer|path|target)|/etc/init\.d/[^/]+)$' |
  sed -e 's,^.*/,,' -e '/\./!s,$,.service,' | sort -u || true)
[ -n "$services" ] || exit 0
if command -v systemctl >/dev/null 2>&1; then
  enabled=""
  for unit in $services; do
    case "$(systemctl is-enabled "$unit" 2>/dev/null)" in
      enabled | enabled-runtime) enabled="$enabled $unit" ;;
    esac
  done
  # (an init script's start links go too, through systemd-sysv-install)
  [ -z "$enabled" ] || $SUDO systemctl disable --quiet $enabled
  running=""
  if [ -d /run/systemd/system ]; then
    for unit in $services; do
      if systemctl is-active --quiet "$unit"; then running="$running $unit"; fi
    done
    [ -z "$running" ] || $SUDO systemctl stop $running
  fi
  [ -z "$enabled" ] || echo "setup: disabled at boot:$enabled"
  [ -z "$running" ] || echo "setup: stopped:$running"
else
  for unit in $services; do
    name=${unit%.service}
    if [ -x "/etc/init.d/$name" ]; then
      $SUDO update-rc.d "$name" disable >/dev/null 2>&1 && echo "setup: disabled at boot: $name (init script)"
    fi
  done
fi
echo "setup: none of the system services this install brought starts at boot or runs now:" $services
