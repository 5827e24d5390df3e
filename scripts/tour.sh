#!/usr/bin/env bash
# Makes docs/tour.png, the README's tour picture: samples/sample.png beside
# what make demo's HAM file shows (ham4q view, HAM6 as OCS shows it), both
# at twice the size.
#   scripts/tour.sh [BUILD]
set -euo pipefail
build=${1:-build}
sample=samples/sample.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/ham4q" export "$sample" -o "$work/sample.ham" --yes --quiet
"$build/ham4q" view "$work/sample.ham" -o "$work/preview.png" --yes >/dev/null
pngtopnm "$sample" >"$work/sample.ppm"
pngtopnm "$work/preview.png" >"$work/preview.ppm"
pamcat -lr "$work/sample.ppm" "$work/preview.ppm" | pamscale 2 | pnmtopng -compression 9 >docs/tour.png
