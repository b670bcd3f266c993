#!/bin/sh
# A player's first install, on a Debian root made for it with debootstrap:
#   1. a clean clone of this commit runs scripts/play.sh as root (a fresh
#      root has no sudo): the window start, with no display there, must end
#      with "no display; use --headless" and exit 2; a headless autoplay run
#      against the local game server must play and exit 0. It may install no
#      server or test package, enable no unit, add no init script and leave
#      no process running.
#   2. the Debian package CPack makes there is installed on a second fresh
#      root with apt (its Depends come from the mirror) and played by a plain
#      user from the installed files alone, offline and against the installed
#      game server, with the same no-display check and service checks.
# Needs root, debootstrap and the network; not part of the test suite.
# Usage: sudo packaging/check-fresh-root.sh [WORKDIR]
#   WORKDIR          roots, logs and the package (default /tmp/eggfall-fresh-root);
#                    the debootstrapped base is kept there and reused
#   EGGFALL_MIRROR   Debian mirror (default http://deb.debian.org/debian)
#   EGGFALL_SUITE    Debian release (default: this machine's)
#   EGGFALL_JOBS     build jobs inside the root (default: nproc)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/eggfall-fresh-root}
mirror=${EGGFALL_MIRROR:-http://deb.debian.org/debian}
suite=${EGGFALL_SUITE:-$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")}
jobs=${EGGFALL_JOBS:-$(nproc)}
fail() { echo "fresh root check: FAIL: $*" >&2; exit 1; }
say() { echo "fresh root check: $*"; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"
command -v debootstrap >/dev/null || fail "needs debootstrap (scripts/setup.sh --test installs it)"
commit=$(git -C "$src" rev-parse HEAD)
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
  say "note: uncommitted changes are not checked; the clone is of $commit"
fi
mkdir -p "$work/logs"
logs=$work/logs

# The base: the default variant (every package of priority important, so
# systemd as init, apt, cron, ifupdown, as on any installed Debian), with the
# release's updates and security archives as the installer sets them up.
base=$work/base
if [ ! -e "$base/.eggfall-base" ]; then
  rm -rf "$base"
  say "debootstrap $suite from $mirror into $base"
  debootstrap "$suite" "$base" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
    { tail -20 "$logs/debootstrap.log"; fail "debootstrap failed"; }
  security=$(echo "$mirror" | sed 's,/debian/*$,/debian-security,')
  cat >"$base/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
  : >"$base/.eggfall-base"
fi
[ ! -e "$base/usr/sbin/policy-rc.d" ] || fail "the base has a policy-rc.d; service starts would be hidden"

# Runs a command in ROOT as a machine would: its own /proc (a private PID
# namespace, so what the command leaves running is seen and ends with it),
# the real /dev and /sys, no display, no inherited environment. in_root has
# the machine's network (apt); offline_root only a loopback of its own, so
# what listens or answers on this machine's ports plays no part.
run_root() { # UNSHARE-FLAGS ROOT CMD...
  flags=$1
  r=$2
  shift 2
  unshare $flags --mount --pid --fork --mount-proc="$r/proc" sh -c '
    r=$1; shift
    [ -z "$(ip -o link show lo up 2>/dev/null)" ] && ip link set lo up
    mount --rbind /dev "$r/dev" && mount --make-rslave "$r/dev"
    mount --rbind /sys "$r/sys" && mount --make-rslave "$r/sys"
    exec chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' sh "$r" "$@"
}
in_root() { run_root "" "$@"; }
offline_root() { run_root --net "$@"; }

fresh_root() { # NAME -> path of a new copy of the base
  r=$work/$1
  rm -rf "$r"
  cp -a "$base" "$r"
  cp /etc/resolv.conf "$r/etc/resolv.conf"
  echo "$r"
}

# What says whether anything became a service: packages, units enabled,
# init scripts and their start links, and the policy file.
snapshot() { # ROOT OUT
  chroot "$1" dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort >"$2.packages"
  (cd "$1" && find etc/systemd/system lib/systemd/system -path '*.wants/*' 2>/dev/null | sort) >"$2.units"
  (cd "$1" && ls etc/init.d etc/rc2.d etc/rc3.d 2>/dev/null | sort) >"$2.initd"
  [ -e "$1/usr/sbin/policy-rc.d" ] && echo policy-rc.d >"$2.policy" || : >"$2.policy"
}

# Compares two snapshots; fails on a server or test package, a new unit or
# init script, or a policy file left behind. Prints the added packages.
no_new_services() { # WHAT BEFORE AFTER
  what=$1
  comm -13 "$2.packages" "$3.packages" >"$3.added"
  say "$what: $(wc -l <"$2.packages") packages before, $(wc -l <"$3.packages") after, $(wc -l <"$3.added") added (list in $3.added)"
  bad=$(grep -E '^(postgresql|nginx|apache2|lighttpd|redis|memcached|mariadb|mysql|wrk|googletest|libgtest|libgmock|libbenchmark|xvfb|xserver|dbus$|dbus-daemon|dbus-system)' "$3.added" || true)
  [ -z "$bad" ] || fail "$what installed server or test packages: $(echo $bad)"
  units=$(comm -13 "$2.units" "$3.units")
  [ -z "$units" ] || fail "$what enabled units: $(echo $units)"
  initd=$(comm -13 "$2.initd" "$3.initd")
  [ -z "$initd" ] || fail "$what added init scripts: $(echo $initd)"
  [ ! -s "$3.policy" ] || fail "$what left /usr/sbin/policy-rc.d behind"
}

# Fails when anything but the checking shell runs in the root's PID namespace.
cat >"$work/leftovers.sh" <<'EOF'
left=""
for p in /proc/[0-9]*; do
  [ "${p#/proc/}" = 1 ] || [ "${p#/proc/}" = $$ ] && continue
  c=$(cat "$p/comm" 2>/dev/null) || continue
  left="$left $c"
done
if [ -n "$left" ]; then echo "still running:$left" >&2; exit 1; fi
EOF

# 1. play.sh on a fresh root.
say "root 1: scripts/play.sh from a clean clone of $commit"
root1=$(fresh_root root1)
snapshot "$root1" "$logs/root1.before"
rm -rf "$work/clone"
git clone -q "$src" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"
cp -a "$work/clone" "$root1/root/eggfall"
cp "$work/leftovers.sh" "$root1/root/leftovers.sh"
chroot "$root1" useradd -m player

# Without root and without sudo, setup.sh says why it cannot install.
cp -a "$work/clone/scripts" "$root1/home/player/scripts"
if in_root "$root1" runuser -u player -- sh /home/player/scripts/setup.sh --build >"$logs/root1.nosudo.log" 2>&1; then
  fail "setup.sh installed without root or sudo"
fi
grep -q "needs root" "$logs/root1.nosudo.log" || { cat "$logs/root1.nosudo.log"; fail "setup.sh without sudo gave no clear message"; }

status=0
in_root "$root1" sh -c 'cd /root/eggfall && OMP_NUM_THREADS=$0 ./scripts/play.sh; echo "play.sh exit $?"; sh /root/leftovers.sh' "$jobs" \
  >"$logs/root1.play-window.log" 2>&1 || status=$?
tail -3 "$logs/root1.play-window.log"
[ $status -eq 0 ] || fail "something was left running after play.sh (see $logs/root1.play-window.log)"
grep -q "no display; use --headless" "$logs/root1.play-window.log" || fail "no 'no display' message from play.sh"
grep -qx "play.sh exit 2" "$logs/root1.play-window.log" || fail "play.sh without a display did not exit 2"
snapshot "$root1" "$logs/root1.after"
no_new_services "play.sh" "$logs/root1.before" "$logs/root1.after"

offline_root "$root1" sh -c 'cd /root/eggfall && OMP_NUM_THREADS=$0 ./scripts/play.sh --headless --autoplay --seed 7 --frames 3000 && sh /root/leftovers.sh' "$jobs" \
  >"$logs/root1.play-headless.log" 2>&1 || { tail -20 "$logs/root1.play-headless.log"; fail "play.sh --headless --autoplay failed"; }
grep -Eq "Autoplay => [1-9][0-9]* runs" "$logs/root1.play-headless.log" || fail "the bot never played under play.sh"
grep -q "listening" "$root1/root/.local/share/eggfall/server/server.log" || fail "play.sh's game server did not start"
say "root 1: play.sh plays headless against its local server and stops it"

# 2. The Debian package, built in root 1, installed and played on root 2.
in_root "$root1" sh -c 'cd /root/eggfall/build && cmake --build . -j"$0" && cpack -G DEB' "$jobs" \
  >"$logs/root1.cpack.log" 2>&1 || { tail -20 "$logs/root1.cpack.log"; fail "cpack -G DEB failed in root 1"; }
deb=$(ls "$root1"/root/eggfall/build/eggfall_*.deb)
cp "$deb" "$work/"
deb=$work/$(basename "$deb")
say "package $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"

root2=$(fresh_root root2)
snapshot "$root2" "$logs/root2.before"
cp "$deb" "$root2/tmp/"
chmod 644 "$root2/tmp/$(basename "$deb")"
cp "$work/leftovers.sh" "$root2/root/leftovers.sh"
chroot "$root2" useradd -m player
in_root "$root2" sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$0" && sh /root/leftovers.sh' \
  "/tmp/$(basename "$deb")" >"$logs/root2.apt.log" 2>&1 || { tail -20 "$logs/root2.apt.log"; fail "apt install of the package failed"; }
snapshot "$root2" "$logs/root2.after"
no_new_services "apt install ./$(basename "$deb")" "$logs/root2.before" "$logs/root2.after"

offline_root "$root2" runuser -u player -- env HOME=/home/player eggfall --headless --autoplay --seed 7 --frames 600 \
  >"$logs/root2.headless.log" 2>&1 || { tail -20 "$logs/root2.headless.log"; fail "the installed game does not play headless"; }
grep -q "Assets from /usr/share/eggfall" "$logs/root2.headless.log" || fail "the installed game did not take its assets from /usr/share/eggfall"
grep -Eq "Autoplay => [1-9][0-9]* runs" "$logs/root2.headless.log" || fail "the bot never played in the installed game"
status=0
offline_root "$root2" runuser -u player -- env HOME=/home/player eggfall >"$logs/root2.window.log" 2>&1 || status=$?
[ $status -eq 2 ] || { cat "$logs/root2.window.log"; fail "the installed game without a display exited $status, not 2"; }
grep -q "no display; use --headless" "$logs/root2.window.log" || fail "no 'no display' message from the installed game"
# The installed game server on SQLite, and the game playing against it.
cat >"$root2/home/player/serve-and-play.sh" <<'EOF'
set -eu
cd /home/player
(umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' >server.key)
eggfall-server serve --listen 127.0.0.1:8765 --database sqlite:/home/player/eggfall.db \
  --key-file server.key >server.log 2>&1 &
server=$!
i=0
until grep -q listening server.log; do
  i=$((i + 1))
  [ $i -le 100 ] && kill -0 $server 2>/dev/null || { cat server.log; exit 1; }
  sleep 0.1
done
status=0
EGGFALL_SERVER_URL=http://127.0.0.1:8765 EGGFALL_SERVER_KEY=$(cat server.key) \
  eggfall --headless --autoplay --seed 7 --frames 600 || status=$?
kill $server
wait $server || true
cat server.log
exit $status
EOF
chmod 755 "$root2/home/player/serve-and-play.sh"
offline_root "$root2" runuser -u player -- env HOME=/home/player sh /home/player/serve-and-play.sh \
  >"$logs/root2.server.log" 2>&1 || { tail -20 "$logs/root2.server.log"; fail "the installed server and game do not play together"; }
grep -q '"action":"login".*"status":200' "$logs/root2.server.log" || fail "the installed game never logged in to the installed server"
grep -q '"action":"updateScore".*"status":200' "$logs/root2.server.log" || fail "the installed game's score never reached the installed server"
say "root 2: the package installs with its Depends; as a user the game plays headless alone and against the installed server, and says 'no display; use --headless' (exit 2) without a display"
say "PASS"
