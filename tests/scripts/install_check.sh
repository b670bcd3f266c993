#!/bin/sh
# The installed game stands alone: `cmake --install` into a temporary
# prefix, which is then moved (so nothing can point back into it), and a
# headless autoplay run and a window run under Xvfb play from it, started in
# a working folder of their own outside the source tree. Where the assets
# came from is what the game itself logs ("Assets from ..."), and a window
# run that misses one says so. The .desktop entry and the AppStream file
# validate, the icons are square, and the Debian package CPack makes carries
# the same tree and no server package. Needs no namespaces, so it runs in a
# chroot or a container as anywhere.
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
for f in bin/eggfall bin/eggfall-server share/eggfall/sprites/egg_white.png \
         share/eggfall/shaders/frost_shader.frag share/eggfall/fonts/DejaVuSans-Bold.ttf \
         share/applications/org.eggfall.Eggfall.desktop share/metainfo/org.eggfall.Eggfall.metainfo.xml \
         share/icons/hicolor/64x64/apps/org.eggfall.Eggfall.png \
         share/icons/hicolor/128x128/apps/org.eggfall.Eggfall.png \
         share/icons/hicolor/256x256/apps/org.eggfall.Eggfall.png \
         share/icons/hicolor/scalable/apps/org.eggfall.Eggfall.svg; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/share/eggfall/tools" ] || fail "the asset scripts are installed"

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
play "$work/headless.log" "$prefix/bin/eggfall" --headless --autoplay --seed 7 --frames 3000 ||
  { cat "$work/headless.log"; fail "the headless run failed"; }
grep -q "Assets from $prefix/share/eggfall" "$work/headless.log" || { cat "$work/headless.log"; fail "assets not from the prefix"; }
grep -Eq "Autoplay => [1-9][0-9]* runs" "$work/headless.log" || { cat "$work/headless.log"; fail "the bot never played"; }

if [ -n "${DISPLAY:-}" ]; then
  play "$work/window.log" "$prefix/bin/eggfall" --autoplay --seed 7 --frames 240 --screenshot "$work/shot.png" ||
    { cat "$work/window.log"; fail "the window run failed"; }
  if grep -q "Asset missing" "$work/window.log"; then cat "$work/window.log"; fail "an asset is missing"; fi
  [ -s "$work/shot.png" ] || fail "no screenshot from the installed game"
else
  fail "no display for the window run (scripts/test.sh runs the tests on Xvfb)"
fi

# The Debian package: the same files under /usr, unpacked and played.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/deb/eggfall_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for server in postgresql nginx wrk; do
  if echo "$depends" | grep -q "$server"; then fail "the package depends on $server"; fi
done
dpkg-deb -x "$deb" "$work/root"
[ -e "$work/root/usr/share/applications/org.eggfall.Eggfall.desktop" ] || fail "package lacks the .desktop entry"
play "$work/deb.log" "$work/root/usr/bin/eggfall" --headless --autoplay --seed 7 --frames 600 ||
  { cat "$work/deb.log"; fail "the packaged game does not start"; }
grep -q "Assets from $work/root/usr/share/eggfall" "$work/deb.log" || { cat "$work/deb.log"; fail "packaged assets not found"; }
echo "install check: installed and packaged game play from their own files; depends: $depends"
