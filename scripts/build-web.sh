#!/bin/sh
# Builds the game for the browser with emcc: the page (index.html and the
# files it loads, named by their content's hash, each with a gzip copy
# beside it) goes to <build>/web/, which `eggfall-server serve --web-root`
# serves at /play/. Installs what it needs first (scripts/setup.sh --web).
# Box2D and libmd (MD5, SHA-1, SHA-256) are built from Debian's source
# packages, fetched once into <build>/sources/ with apt's source command
# through a source list and state folder of the build's own: the system's
# apt configuration is never changed.
#   EGGFALL_WEB_BUILD_DIR   the build folder (default: build-web/ in the source tree)
#   EGGFALL_MIRROR   the Debian archive for the sources (default: the one apt uses)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --web
out="${EGGFALL_WEB_BUILD_DIR:-$root/build-web}"
jobs=$(nproc 2>/dev/null || echo 2)
# emcc's JavaScript optimiser finds its parser (node-acorn) here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$out/sources"

fetch_sources() {
  apt_dir="$out/sources/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/etc"
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mirror=${EGGFALL_MIRROR:-$("$root/scripts/debian-mirror.sh" "$codename")}
  printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
    "$mirror" "$codename" > "$apt_dir/etc/sources.list"
  set -- -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" \
    -o APT::Sandbox::User=root
  apt-get "$@" -qq update
  (cd "$out/sources" && apt-get "$@" -qq source --download-only box2d libmd)
}

unpack() {
  name=$1
  if [ ! -d "$out/sources/$name/src" ]; then
    dsc=$(ls "$out/sources/${name}_"*.dsc 2>/dev/null | head -n 1 || true)
    if [ -z "$dsc" ]; then
      fetch_sources
      dsc=$(ls "$out/sources/${name}_"*.dsc | head -n 1)
    fi
    rm -rf "$out/sources/$name"
    (cd "$out/sources" && dpkg-source --no-check -x "$(basename "$dsc")" "$name" >/dev/null)
  fi
}
unpack box2d
unpack libmd

launcher=""
if command -v ccache >/dev/null 2>&1; then
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
emcmake cmake -S "$root" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release \
  -DEGGFALL_WEB_SOURCES="$out/sources" $launcher >/dev/null
cmake --build "$out/cmake" -j"$jobs" --target eggfall

# The page: every file but index.html named by its content's hash, so a
# browser may keep it for good; index.html names them.
web="$out/web"
rm -rf "$web.new"
mkdir -p "$web.new"
map=""
for file in eggfall.js eggfall.wasm eggfall.data; do
  hash=$(sha256sum "$out/cmake/bin/$file" | cut -c1-16)
  named="${file%.*}.$hash.${file##*.}"
  cp "$out/cmake/bin/$file" "$web.new/$named"
  map="$map\"$file\": \"$named\", "
done
map="{${map%, }}"
sed "s|^  var files = {.*};\$|  var files = $map;|" "$root/app/browser/page/index.html" > "$web.new/index.html"
grep -q "$(printf '%s' "$map" | cut -c1-20)" "$web.new/index.html" || {
  echo "build-web: index.html has no file map to fill in" >&2
  exit 1
}
for f in "$web.new"/*; do
  gzip -9 -n -k "$f"
done
rm -rf "$web"
mv "$web.new" "$web"
echo "build-web: the page is in $web"
