#!/usr/bin/env bash
# Times `ham4q export --mode pal` of a 24-megapixel JPEG (6000 x 4000, made
# here) as a whole process with farm-bench, on one thread, beside the
# full-size export of the same file, and prints wall time and peak memory
# against the decoded picture's 72 MB.
#   scripts/bench-screen.sh [BUILD-DIR]        (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert-im6.q16 -seed 3 -size 1500x1000 plasma:fractal -resize 6000x4000! -attenuate 0.3 +noise Gaussian \
  -quality 90 "$work/camera.jpg"
echo "24-megapixel JPEG to --mode pal, one thread (target: 0.5 s wall; peak under 90 MB, the picture + 25 %):"
VIPS_CONCURRENCY=1 farm-bench -n 5 -- "$build/ham4q" export "$work/camera.jpg" -o "$work/pal.ham" --yes --quiet \
  --threads 1 --mode pal
echo "the same JPEG at full size, one thread:"
farm-bench -n 3 -- "$build/ham4q" export "$work/camera.jpg" -o "$work/full.ham" --yes --quiet --threads 1
