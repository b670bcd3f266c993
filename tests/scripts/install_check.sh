#!/bin/sh
# The installed game stands alone: `cmake --install` into a temporary
# prefix, which is then moved (so nothing can point back into it), and a
# headless autoplay run and a window run under Xvfb play from it, started in
# a working folder of their own outside the source tree. Where the assets
# came from is what the game itself logs ("Assets from ..."), and a window
# run that misses one says so. The .desktop entry and the AppStream file
# validate, the icons are square, the font is a link to Debian's, the user
# units run the installed game. The two Debian packages CPack makes split
# the same tree: eggfall (the game, under /usr/games) with no server
# library, eggfall-server with no desktop one; the game unpacked from its
# package plays headless and in the window. Needs no namespaces, so it runs
# in a chroot or a container as anywhere.
# Usage: install_check.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/stage" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }
# A prefix moved after installing still works: nothing points back into it.
mv "$work/stage" "$work/prefix"
prefix="$work/prefix"
for f in games/eggfall bin/eggfall-server share/eggfall/sprites/egg_white.png \
         share/eggfall/shaders/frost_shader.frag share/eggfall/fonts/DejaVuSans-Bold.ttf \
         share/applications/org.eggfall.Eggfall.desktop share/metainfo/org.eggfall.Eggfall.metainfo.xml \
         share/icons/hicolor/64x64/apps/org.eggfall.Eggfall.png \
         share/icons/hicolor/128x128/apps/org.eggfall.Eggfall.png \
         share/icons/hicolor/256x256/apps/org.eggfall.Eggfall.png \
         share/icons/hicolor/scalable/apps/org.eggfall.Eggfall.svg \
         lib/systemd/user/eggfall-notifications.service lib/systemd/user/eggfall-notifications.timer \
         lib/systemd/system/eggfall-server@.service \
         share/man/man6/eggfall.6.gz share/man/man1/eggfall-server.1.gz \
         share/doc/eggfall/copyright share/doc/eggfall/changelog.gz \
         share/doc/eggfall-server/copyright share/doc/eggfall-server/changelog.gz \
         share/doc/eggfall-server/README.md share/doc/eggfall-server/examples/eggfall.conf; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/share/eggfall/tools" ] || fail "the asset scripts are installed"
font=$(readlink "$prefix/share/eggfall/fonts/DejaVuSans-Bold.ttf") || fail "the font is a copy, not a link to Debian's"
[ "$font" = /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ] || fail "the font links to $font"
grep -qx "ExecStart=$work/stage/games/eggfall --deliver-notifications" \
  "$prefix/lib/systemd/user/eggfall-notifications.service" || fail "the notification unit does not run the installed game"
# Each page holds the program's own options.
for entry in man6/eggfall.6.gz:headless man1/eggfall-server.1.gz:listen; do
  page=${entry%%:*}
  gzip -dc "$prefix/share/man/$page" >"$work/page"
  for section in SYNOPSIS DESCRIPTION FILES; do
    grep -q "^\.SH $section" "$work/page" || fail "$page has no $section"
  done
  grep -q "fB\\\\-\\\\-${entry#*:}" "$work/page" || fail "$page lacks the option --${entry#*:}"
done

desktop-file-validate "$prefix/share/applications/org.eggfall.Eggfall.desktop" || fail ".desktop entry is invalid"
grep -qx 'StartupWMClass=Eggfall' "$prefix/share/applications/org.eggfall.Eggfall.desktop" || fail "no StartupWMClass"
appstreamcli validate --no-net "$prefix/share/metainfo/org.eggfall.Eggfall.metainfo.xml" || fail "metainfo is invalid"
python3 - "$prefix/share/icons/hicolor" <<'PY' || fail "an icon is not square at its size"
import struct, sys
for n in (64, 128, 256):
    with open("%s/%dx%d/apps/org.eggfall.Eggfall.png" % (sys.argv[1], n, n), "rb") as f:
        w, h = struct.unpack(">II", f.read(24)[16:24])
    if (w, h) != (n, n):
        sys.exit("%dx%d icon is %dx%d" % (n, n, w, h))
PY

# Runs from a folder of its own, not from the source tree or the build.
mkdir "$work/run"
play() { # LOG ARGS...
  log=$1
  shift
  (cd "$work/run" && XDG_DATA_HOME="$work/data" EGGFALL_SERVER_KEY=install-check-key "$@") >"$log" 2>&1
}
play "$work/headless.log" "$prefix/games/eggfall" --headless --autoplay --seed 7 --frames 3000 ||
  { cat "$work/headless.log"; fail "the headless run failed"; }
grep -q "Assets from $prefix/share/eggfall" "$work/headless.log" || { cat "$work/headless.log"; fail "assets not from the prefix"; }
grep -Eq "Autoplay => [1-9][0-9]* runs" "$work/headless.log" || { cat "$work/headless.log"; fail "the bot never played"; }

if [ -n "${DISPLAY:-}" ]; then
  play "$work/window.log" "$prefix/games/eggfall" --autoplay --seed 7 --frames 240 --screenshot "$work/shot.png" ||
    { cat "$work/window.log"; fail "the window run failed"; }
  if grep -q "Asset missing" "$work/window.log"; then cat "$work/window.log"; fail "an asset is missing"; fi
  [ -s "$work/shot.png" ] || fail "no screenshot from the installed game"
else
  fail "no display for the window run (scripts/test.sh runs the tests on Xvfb)"
fi

# The Debian packages: the same files under /usr, split in two.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
game=$(ls "$work"/deb/eggfall_*.deb) || fail "no eggfall package"
server=$(ls "$work"/deb/eggfall-server_*.deb) || fail "no eggfall-server package"
game_depends=$(dpkg-deb -f "$game" Depends)
server_depends=$(dpkg-deb -f "$server" Depends)
if echo "$game_depends" | grep -Eq 'postgresql|nginx|wrk|libpq|libsqlite'; then
  fail "the game's package depends on the server's: $game_depends"
fi
echo "$game_depends" | grep -q 'fonts-dejavu-core' || fail "the game's package does not depend on its font"
if echo "$server_depends" | grep -Eiq 'sfml|libx11|libgl|libglx|libopengl|mesa|openal|libsystemd|fonts-'; then
  fail "the server's package depends on the desktop: $server_depends"
fi
[ "$(dpkg-deb -f "$game" Section)" = games ] || fail "the game's package is not in section games"
dpkg-deb -c "$game" | grep -q ' \./usr/games/eggfall$' || fail "the game's package has no /usr/games/eggfall"
if dpkg-deb -c "$game" | grep -q 'eggfall-server'; then fail "the game's package carries the server"; fi
if dpkg-deb -c "$server" | grep -Eq '/usr/games|/usr/share/eggfall/'; then fail "the server's package carries the game"; fi
dpkg-deb -c "$game" | grep -q ' \./usr/share/eggfall/fonts/DejaVuSans-Bold.ttf -> \.\./\.\./fonts/truetype/dejavu/DejaVuSans-Bold.ttf$' ||
  fail "the game's package does not link its font to fonts-dejavu-core's"

# The game unpacked from its package, with its font's package as apt would
# have put it beside it.
dpkg-deb -x "$game" "$work/root"
dpkg-deb -x "$server" "$work/root"
mkdir -p "$work/root/usr/share/fonts/truetype"
ln -s /usr/share/fonts/truetype/dejavu "$work/root/usr/share/fonts/truetype/dejavu"
[ -e "$work/root/usr/share/applications/org.eggfall.Eggfall.desktop" ] || fail "package lacks the .desktop entry"
grep -qx "ExecStart=/usr/games/eggfall --deliver-notifications" "$work/root/usr/lib/systemd/user/eggfall-notifications.service" ||
  fail "the packaged notification unit does not run /usr/games/eggfall"
play "$work/deb.log" "$work/root/usr/games/eggfall" --headless --autoplay --seed 7 --frames 600 ||
  { cat "$work/deb.log"; fail "the packaged game does not start"; }
grep -q "Assets from $work/root/usr/share/eggfall" "$work/deb.log" || { cat "$work/deb.log"; fail "packaged assets not found"; }
play "$work/deb-window.log" "$work/root/usr/games/eggfall" --autoplay --seed 7 --frames 60 ||
  { cat "$work/deb-window.log"; fail "the packaged game's window run failed"; }
if grep -q "Asset missing" "$work/deb-window.log"; then cat "$work/deb-window.log"; fail "the packaged game misses an asset"; fi
"$work/root/usr/bin/eggfall-server" --version >"$work/server.log" 2>&1 || { cat "$work/server.log"; fail "the packaged server does not start"; }
echo "install check: installed and packaged game play from their own files"
echo "install check: eggfall depends on: $game_depends"
echo "install check: eggfall-server depends on: $server_depends"
