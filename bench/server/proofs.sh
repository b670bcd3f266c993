#!/bin/sh
# Proven scores: the upload rate and the verification throughput of one
# server side by side, on the longest run the game's bot plays in a few
# seeded sessions. Usage: bench/server/proofs.sh BUILD_DIR [SECONDS]
# (build eggfall and eggfall-bench-proofs first).
set -e
build=${1:?usage: proofs.sh BUILD_DIR [SECONDS]}
seconds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
best=""
most=0
for seed in 1 2 3 4 5 6; do
  XDG_DATA_HOME=$work/$seed XDG_CONFIG_HOME=$work/$seed \
    "$build/bin/eggfall" --headless --autoplay --seed $seed --frames 200000 >/dev/null 2>&1
  for record in "$work/$seed"/eggfall/runs/last-*.egrr; do
    frames=$("$build/bin/eggfall" --headless --replay "$record" | sed -n 's/^frames //p')
    if [ "$frames" -gt "$most" ]; then
      most=$frames
      best=$record
    fi
  done
done
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/eggfall-bench-proofs" "$best" "$seconds"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
