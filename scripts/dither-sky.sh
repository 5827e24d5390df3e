#!/usr/bin/env bash
# Makes docs/dither-sky.png: a sky crop exported with each of the quality
# module's ditherings (--encoder good, HAM6 on OCS), as view shows it, at
# twice the size. Top: a stormy sky (ImageMagick's plasma, blurred);
# bottom: the sky of rocket.jpg from the quality benchmark's photographs.
#   scripts/dither-sky.sh [BUILD]   (after make bench-quality has fetched them)
set -euo pipefail
build=${1:-build}
data="$build/quality-corpus/pkg/usr/lib/python3/dist-packages/skimage/data"
[ -f "$data/rocket.jpg" ] || { echo "dither-sky.sh: run make bench-quality first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert-im6.q16 -seed 7 -size 320x256 plasma:"#3a3f5c"-"#8a8fa8" -blur 0x12 -modulate 100,140 -depth 8 "$work/storm.png"
convert-im6.q16 "$data/rocket.jpg" -crop 320x200+0+0 +repage -depth 8 "$work/rocketsky.png"
rows=()
for pic in storm rocketsky; do
  args=(-label source "$work/$pic.png")
  for d in none fs ordered; do
    "$build/ham4q" export "$work/$pic.png" -o "$work/$pic-$d.ham" --encoder good --dither $d --yes --quiet
    "$build/ham4q" view "$work/$pic-$d.ham" -o "$work/$pic-$d.png" --yes >/dev/null
    args+=(-label "--dither $d" "$work/$pic-$d.png")
  done
  montage-im6.q16 "${args[@]}" -crop 160x100+80+60 +repage -filter point -resize 200% \
    -geometry +4+4 -tile 4x1 -pointsize 14 "$work/$pic-row.png"
  rows+=("$work/$pic-row.png")
done
convert-im6.q16 "${rows[@]}" -append -strip -define png:color-type=2 docs/dither-sky.png
