#!/bin/sh
# Fresh Debian roots made for it with debootstrap, each booted with its own
# systemd (systemd-nspawn):
#   play     a player's first install: a clean clone of this commit runs
#            scripts/play.sh as root (a fresh root has no sudo): the window
#            start, with no display there, must end with "no display; use
#            --headless" and exit 2; a headless autoplay run against the
#            local game server must play and exit 0. It may install no server
#            or test package, start or enable no unit, add no start link and
#            leave no process running.
#   package  the Debian packages CPack makes there (eggfall, eggfall-server)
#            are installed on a second fresh root with apt (their Depends
#            come from the mirror) and played by a plain user from the
#            installed files alone, offline and against the installed game
#            server, with the same no-display check and service checks.
#   test     the README's test command on a third fresh root with nothing
#            but git installed beforehand: a clone made there with git runs
#            ./scripts/test.sh as root. Its installs (scripts/setup.sh
#            --test) use the network; the builds and tests then run in a
#            network namespace of their own. Afterwards no system service
#            may be enabled or running, and once the root is booted again
#            (with a network of its own) nothing may listen on any port.
# Every server these checks start runs in a network namespace of its own or
# on a free port, so nothing on this machine's ports plays a part.
# Needs root, debootstrap, systemd-nspawn and the network; not part of the
# test suite.
# Usage: sudo packaging/check-fresh-root.sh [WORKDIR]
#   WORKDIR          roots, logs and the packages (default /tmp/eggfall-fresh-root);
#                    the debootstrapped base is kept there and reused
#   EGGFALL_CHECKS   which checks to run (default "play package test"; package
#                    needs play, which builds the packages)
#   EGGFALL_MIRROR   Debian mirror (default: the one this machine's apt uses)
#   EGGFALL_SUITE    Debian release (default: this machine's)
#   EGGFALL_JOBS     build and test jobs inside a root (default: nproc)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/eggfall-fresh-root}
suite=${EGGFALL_SUITE:-$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")}
mirror=${EGGFALL_MIRROR:-$("$src/scripts/debian-mirror.sh" "$suite")}
jobs=${EGGFALL_JOBS:-$(nproc)}
checks=${EGGFALL_CHECKS:-play package test}
fail() { echo "fresh root check: FAIL: $*" >&2; exit 1; }
say() { echo "fresh root check: $(date +%H:%M:%S) $*"; }
checking() { case " $checks " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
checking package && ! checking play && fail "the package check needs the play check (it builds the packages)"
started=$(date +%s)

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, systemd-nspawn)"
for tool in debootstrap systemd-nspawn nsenter unshare; do
  command -v $tool >/dev/null || fail "needs $tool (scripts/setup.sh --test installs it)"
done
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

# A root runs as a machine: booted with its own systemd as PID 1
# (systemd-nspawn), so package scripts start services through invoke-rc.d
# and systemctl as on a player's machine, with no policy-rc.d. Commands
# enter it with no display and no inherited environment; in_root has the
# machine's network (apt), offline_root a loopback of its own, so nothing
# listening or answering on this machine's ports plays a part.
nspawn=""
halt_root() {
  if [ -n "$nspawn" ]; then
    kill "$nspawn" 2>/dev/null || true
    wait "$nspawn" 2>/dev/null || true
    nspawn=""
  fi
}
trap halt_root EXIT
trap 'exit 1' INT TERM
boot_root() { # ROOT [NSPAWN-OPTION...]
  r=$1
  shift
  systemd-nspawn -q --register=no --keep-unit -D "$r" -b --console=passive "$@" \
    >>"$logs/$(basename "$r").boot.log" 2>&1 &
  nspawn=$!
  leader=""
  i=0
  while [ -z "$leader" ]; do
    for p in /proc/[0-9]*; do
      # The container's init, once it is systemd: its namespaces are final.
      if [ "$(awk '/^PPid:/ { print $2 }' "$p/status" 2>/dev/null)" = "$nspawn" ] &&
        [ "$(cat "$p/comm" 2>/dev/null)" = systemd ]; then leader=${p#/proc/}; fi
    done
    i=$((i + 1))
    [ $i -le 100 ] || fail "$r did not boot (see $logs/$(basename "$r").boot.log)"
    [ -n "$leader" ] || sleep 0.1
  done
  state=$(timeout 120 nsenter -t "$leader" -a systemctl is-system-running --wait 2>&1) || true
  case "$state" in
    running | degraded) ;;
    *) fail "$r did not come up: $state" ;;
  esac
}
# (PATH as Debian's /etc/profile gives a user, with the games' folders)
in_root() { # CMD...
  nsenter -t "$leader" -a /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/local/games:/usr/games "$@"
}
offline_root() { # CMD...
  in_root unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
}

# A TCP port nothing on this machine listens on (a root booted with the
# machine's network shares its ports).
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

fresh_root() { # NAME -> path of a new copy of the base
  r=$work/$1
  rm -rf "$r"
  cp -a "$base" "$r"
  cp /etc/resolv.conf "$r/etc/resolv.conf"
  echo "$r"
}

# What says whether anything became a service, in the booted root:
# packages, units active and enabled, start links, processes, the policy.
snapshot() { # ROOT OUT
  in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort >"$2.packages"
  in_root systemctl list-units --all --state=active --no-legend --plain | awk '{ print $1 }' | sort >"$2.active"
  in_root systemctl list-unit-files --state=enabled --no-legend | awk '{ print $1 }' | sort >"$2.enabled"
  (cd "$1" && ls etc/rc2.d 2>/dev/null | grep '^S' | sort) >"$2.startlinks"
  in_root ps -e -o comm= | grep -vx 'ps' | sort -u >"$2.processes"
  [ -e "$1/usr/sbin/policy-rc.d" ] && echo policy-rc.d >"$2.policy" || : >"$2.policy"
}

# Compares two snapshots; fails on a server or test package (unless SERVERS
# is "servers-allowed"), a unit that became active or enabled, a start link,
# a process left running (of those KINDS only, when given) or a policy file
# left behind, except what matches ALLOWED. Prints the added packages.
no_new_services() { # WHAT BEFORE AFTER ALLOWED SERVERS KINDS
  what=$1
  kinds=${6:-active enabled startlinks processes}
  allowed=${4:-^$}
  comm -13 "$2.packages" "$3.packages" >"$3.added"
  say "$what: $(wc -l <"$2.packages") packages before, $(wc -l <"$3.packages") after, $(wc -l <"$3.added") added (list in $3.added)"
  if [ "${5:-}" != servers-allowed ]; then
    bad=$(grep -E '^(postgresql|nginx|apache2|lighttpd|redis|memcached|mariadb|mysql|wrk|googletest|libgtest|libgmock|libbenchmark|xvfb|xserver|dbus$|dbus-daemon|dbus-system)' "$3.added" | grep -Ev "$allowed" || true)
    [ -z "$bad" ] || fail "$what installed server or test packages: $(echo $bad)"
  fi
  for kind in $kinds; do
    new=$(comm -13 "$2.$kind" "$3.$kind" | grep -Ev "$allowed" || true)
    [ -z "$new" ] || fail "$what: new $kind: $(echo $new)"
  done
  [ ! -s "$3.policy" ] || fail "$what left /usr/sbin/policy-rc.d behind"
  also=$( (cat "$3.added" && comm -13 "$2.startlinks" "$3.startlinks") | grep -E "$allowed" || true)
  [ -z "$also" ] || say "$what: allowed: $(echo $also)"
}

# The system message bus, which every desktop runs already: the game's
# audio library brings it, and so do the test packages. It listens on a
# local socket only, and its socket unit is static (no package enables it).
dbus='^(dbus|dbus-bin|dbus-daemon|dbus-session-bus-common|dbus-system-bus-common|dbus\.service|dbus\.socket|S01dbus)$'

# A clean clone of the commit under test.
rm -rf "$work/clone"
git clone -q "$src" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"

if checking play; then
  # 1. play.sh on a fresh root.
  say "root 1: scripts/play.sh from a clean clone of $commit"
  root1=$(fresh_root root1)
  cp -a "$work/clone" "$root1/root/eggfall"
  chroot "$root1" useradd -m player
  cp -a "$work/clone/scripts" "$root1/home/player/scripts"
  boot_root "$root1"
  snapshot "$root1" "$logs/root1.before"

  # Without root and without sudo, setup.sh says why it cannot install.
  if in_root runuser -u player -- sh /home/player/scripts/setup.sh --build >"$logs/root1.nosudo.log" 2>&1; then
    fail "setup.sh installed without root or sudo"
  fi
  grep -q "needs root" "$logs/root1.nosudo.log" || { cat "$logs/root1.nosudo.log"; fail "setup.sh without sudo gave no clear message"; }

  # The first run installs and builds, so it has the machine's network; its
  # local game server takes a port nothing else here listens on.
  status=0
  in_root sh -c 'cd /root/eggfall && OMP_NUM_THREADS=$0 EGGFALL_PORT=$1 ./scripts/play.sh' "$jobs" "$(free_port)" \
    >"$logs/root1.play-window.log" 2>&1 || status=$?
  tail -2 "$logs/root1.play-window.log"
  [ $status -eq 2 ] || fail "play.sh without a display exited $status, not 2 (see $logs/root1.play-window.log)"
  grep -q "no display; use --headless" "$logs/root1.play-window.log" || fail "no 'no display' message from play.sh"
  snapshot "$root1" "$logs/root1.after"
  no_new_services "play.sh" "$logs/root1.before" "$logs/root1.after"

  offline_root sh -c 'cd /root/eggfall && OMP_NUM_THREADS=$0 ./scripts/play.sh --headless --autoplay --seed 7 --frames 3000' "$jobs" \
    >"$logs/root1.play-headless.log" 2>&1 || { tail -20 "$logs/root1.play-headless.log"; fail "play.sh --headless --autoplay failed"; }
  grep -Eq "Autoplay => [1-9][0-9]* runs" "$logs/root1.play-headless.log" || fail "the bot never played under play.sh"
  grep -q '"action":"updateScore".*"status":200' "$root1/root/.local/share/eggfall/server/server.log" ||
    fail "the game's score never reached play.sh's game server"
  snapshot "$root1" "$logs/root1.end"
  no_new_services "play.sh --headless" "$logs/root1.before" "$logs/root1.end"
  say "root 1: play.sh plays headless against its local server and stops it"

  # The Debian packages, built in root 1 for root 2.
  in_root sh -c 'cd /root/eggfall/build && cmake --build . -j"$0" && cpack -G DEB' "$jobs" \
    >"$logs/root1.cpack.log" 2>&1 || { tail -20 "$logs/root1.cpack.log"; fail "cpack -G DEB failed in root 1"; }
  halt_root
  rm -f "$work"/*.deb
  cp "$root1"/root/eggfall/build/eggfall_*.deb "$root1"/root/eggfall/build/eggfall-server_*.deb "$work/" ||
    fail "cpack made no eggfall and eggfall-server packages"
fi

if checking package; then
  # 2. The packages, installed and played on root 2.
  game_deb=$(ls "$work"/eggfall_*.deb)
  server_deb=$(ls "$work"/eggfall-server_*.deb)
  for deb in "$game_deb" "$server_deb"; do
    say "package $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends); Recommends: $(dpkg-deb -f "$deb" Recommends)"
  done
  if dpkg-deb -f "$server_deb" Depends | grep -Eiq 'sfml|libx11|libgl|libglx|libopenal|mesa'; then
    fail "the server package depends on the desktop: $(dpkg-deb -f "$server_deb" Depends)"
  fi

  root2=$(fresh_root root2)
  # (not /tmp: the booted root mounts its own tmpfs there)
  cp "$game_deb" "$server_deb" "$root2/var/tmp/"
  chmod 644 "$root2"/var/tmp/*.deb
  chroot "$root2" useradd -m player
  boot_root "$root2"
  snapshot "$root2" "$logs/root2.before"
  in_root sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$0" "$1"' \
    "/var/tmp/$(basename "$game_deb")" "/var/tmp/$(basename "$server_deb")" >"$logs/root2.apt.log" 2>&1 ||
    { tail -20 "$logs/root2.apt.log"; fail "apt install of the packages failed"; }
  snapshot "$root2" "$logs/root2.after"
  # The packages start nothing themselves (the server's unit is a template
  # the administrator enables per port). With the game's Recommends,
  # Debian's audio library (libopenal1, libpulse0, libdbus-1-3) brings the
  # system message bus, which every desktop runs already.
  no_new_services "apt install of both packages" "$logs/root2.before" "$logs/root2.after" "$dbus"
  for f in /usr/games/eggfall /usr/bin/eggfall-server /usr/lib/systemd/system/eggfall-server@.service \
    /usr/lib/systemd/user/eggfall-notifications.timer /usr/share/man/man6/eggfall.6.gz \
    /usr/share/man/man1/eggfall-server.1.gz /usr/share/doc/eggfall/copyright \
    /usr/share/doc/eggfall-server/copyright /usr/share/eggfall/fonts/DejaVuSans-Bold.ttf; do
    [ -e "$root2$f" ] || fail "the packages did not install $f"
  done

  offline_root runuser -u player -- env HOME=/home/player eggfall --headless --autoplay --seed 7 --frames 600 \
    >"$logs/root2.headless.log" 2>&1 || { tail -20 "$logs/root2.headless.log"; fail "the installed game does not play headless"; }
  grep -q "Assets from /usr/share/eggfall" "$logs/root2.headless.log" || fail "the installed game did not take its assets from /usr/share/eggfall"
  grep -Eq "Autoplay => [1-9][0-9]* runs" "$logs/root2.headless.log" || fail "the bot never played in the installed game"
  if grep -q "Asset missing" "$logs/root2.headless.log"; then fail "the installed game misses an asset"; fi
  status=0
  offline_root runuser -u player -- env HOME=/home/player eggfall >"$logs/root2.window.log" 2>&1 || status=$?
  [ $status -eq 2 ] || { cat "$logs/root2.window.log"; fail "the installed game without a display exited $status, not 2"; }
  grep -q "no display; use --headless" "$logs/root2.window.log" || fail "no 'no display' message from the installed game"

  # The installed game server on SQLite, and the game playing against it
  # (in a network namespace of its own, so any port will do).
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
  offline_root runuser -u player -- env HOME=/home/player sh /home/player/serve-and-play.sh \
    >"$logs/root2.server.log" 2>&1 || { tail -20 "$logs/root2.server.log"; fail "the installed server and game do not play together"; }
  grep -q '"action":"login".*"status":200' "$logs/root2.server.log" || fail "the installed game never logged in to the installed server"
  grep -q '"action":"updateScore".*"status":200' "$logs/root2.server.log" || fail "the installed game's score never reached the installed server"
  snapshot "$root2" "$logs/root2.end"
  no_new_services "the installed game's runs" "$logs/root2.after" "$logs/root2.end"
  halt_root
  say "root 2: the packages install with their Depends; as a user the game plays headless alone and against the installed server, and says 'no display; use --headless' (exit 2) without a display"
fi

if checking test; then
  # 3. The README's test command on root 3, with git alone beforehand.
  say "root 3: ./scripts/test.sh in a clone made with git on a fresh root"
  root3=$(fresh_root root3)
  cp -a "$work/clone" "$root3/var/tmp/eggfall.git"
  boot_root "$root3"
  in_root sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q git' \
    >"$logs/root3.git.log" 2>&1 || { tail -20 "$logs/root3.git.log"; fail "apt install git failed"; }
  in_root git clone -q /var/tmp/eggfall.git /root/eggfall >>"$logs/root3.git.log" 2>&1 ||
    { tail -20 "$logs/root3.git.log"; fail "git clone failed in root 3"; }
  in_root git -C /root/eggfall checkout -q --detach "$commit"
  snapshot "$root3" "$logs/root3.before"
  # test.sh installs with the network (its setup.sh, and the browser build's
  # setup and Debian sources), then builds and tests offline: the same
  # scripts twice, the second time finding nothing to fetch.
  t0=$(date +%s)
  in_root sh -c 'cd /root/eggfall && ./scripts/setup.sh --test && ./scripts/build-web.sh' \
    >"$logs/root3.setup.log" 2>&1 ||
    { tail -20 "$logs/root3.setup.log"; fail "scripts/setup.sh --test or scripts/build-web.sh failed"; }
  tail -3 "$logs/root3.setup.log"
  snapshot "$root3" "$logs/root3.setup"
  no_new_services "setup.sh --test" "$logs/root3.before" "$logs/root3.setup" "$dbus" servers-allowed
  status=0
  offline_root sh -c 'cd /root/eggfall && OMP_NUM_THREADS=$0 ./scripts/test.sh' "$jobs" >"$logs/root3.test.log" 2>&1 || status=$?
  say "root 3: test.sh exited $status after $(( $(date +%s) - t0 )) s; its last lines:"
  grep -E "tests passed|tests failed|Failed|\*\*\*" "$logs/root3.test.log" | tail -20
  [ $status -eq 0 ] || fail "./scripts/test.sh failed on a fresh root (see $logs/root3.test.log)"
  snapshot "$root3" "$logs/root3.after"
  no_new_services "test.sh" "$logs/root3.before" "$logs/root3.after" "$dbus" servers-allowed
  halt_root
  # The machine booted again, with a network of its own: nothing starts
  # that listens, none of the services setup named runs, and nothing more is
  # enabled than before the install. (Static units of the packages, such as
  # the login manager once there is a message bus, may run: none listens.)
  boot_root "$root3" --private-network
  sleep 5
  in_root ss -Hltnup >"$logs/root3.listening" 2>&1 || fail "ss failed in root 3"
  [ ! -s "$logs/root3.listening" ] || { cat "$logs/root3.listening"; fail "after a reboot, something listens in root 3"; }
  for unit in $(sed -n 's/^setup: none of the system services this install brought[^:]*://p' "$logs/root3.setup.log"); do
    case $unit in dbus.service | dbus.socket) continue ;; esac
    if in_root systemctl is-active --quiet "$unit"; then fail "after a reboot, $unit runs"; fi
  done
  snapshot "$root3" "$logs/root3.reboot"
  no_new_services "a reboot after test.sh" "$logs/root3.before" "$logs/root3.reboot" "$dbus" servers-allowed "enabled startlinks"
  halt_root
  say "root 3: ./scripts/test.sh passes with git alone installed beforehand, and after a reboot nothing listens"
fi
say "PASS ($checks) in $(( $(date +%s) - started )) s"
