#!/usr/bin/env bash
# Times `ham4q export --mode pal` of a 24-megapixel JPEG (6000 x 4000, made
# here) as a whole process, on one thread, beside the full-size export of
# the same file, and prints the median wall time and peak memory of a few
# runs (after one not counted) against the decoded picture's 72 MB.
#   scripts/bench-screen.sh [BUILD-DIR]        (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert-im6.q16 -seed 3 -size 1500x1000 plasma:fractal -resize 6000x4000! -attenuate 0.3 +noise Gaussian \
  -quality 90 "$work/camera.jpg"
# runs N COMMAND...: the median wall seconds and peak kilobytes of N runs.
runs() {
  local n=$1 i
  shift
  "$@" >/dev/null 2>&1
  for ((i = 0; i < n; i++)); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
  done | sort -n | awk '{wall[NR] = $1; peak[NR] = $2} END {
    m = int((NR + 1) / 2); printf "  wall %.3f s (median of %d), peak %.1f MB\n", wall[m], NR, peak[m] / 1024 }'
}
echo "24-megapixel JPEG to --mode pal, one thread (target: 0.5 s wall; peak under 90 MB, the picture + 25 %):"
VIPS_CONCURRENCY=1 runs 5 "$build/ham4q" export "$work/camera.jpg" -o "$work/pal.ham" --yes --quiet \
  --threads 1 --mode pal
echo "the same JPEG at full size, one thread:"
runs 3 "$build/ham4q" export "$work/camera.jpg" -o "$work/full.ham" --yes --quiet --threads 1
