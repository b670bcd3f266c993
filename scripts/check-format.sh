#!/bin/sh
# Fails when a tracked C++ file differs from what clang-format makes of it
# (.clang-format at the root), and names each such file.
#   scripts/check-format.sh        check
#   scripts/check-format.sh --fix  reformat them in place
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=$(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc')
if [ "${1:-}" = "--fix" ]; then
  echo "$files" | xargs clang-format -i
  exit 0
fi
drifted=""
for f in $files; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    drifted="$drifted $f"
  fi
done
if [ -n "$drifted" ]; then
  echo "not as clang-format makes them (scripts/check-format.sh --fix):" >&2
  for f in $drifted; do echo "  $f" >&2; done
  exit 1
fi
echo "clang-format: $(echo "$files" | wc -l) files as formatted"
