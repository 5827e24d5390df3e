#!/usr/bin/env bash
# Makes docs/dither-seen.png: crops of two benchmark photographs at 320 x
# 256 (astronaut.png's wall and face, coffee.png's cup) exported with
# --encoder fast and Floyd-Steinberg and with --encoder best and each
# error-diffusing dither, as view shows them (HAM6 on OCS), six times the
# size: where each kernel leaves worms, speckle or a pattern.
#   scripts/dither-seen.sh [BUILD]   (after make bench-quality has fetched them)
set -euo pipefail
build=${1:-build}
data="$build/quality-corpus/pkg/usr/lib/python3/dist-packages/skimage/data"
[ -f "$data/astronaut.png" ] || { echo "dither-seen.sh: run make bench-quality first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert-im6.q16 "$data/astronaut.png" -alpha off -resize '320x256!' -depth 8 "$work/astronaut.png"
convert-im6.q16 "$data/coffee.png" -alpha off -resize '320x256!' -depth 8 "$work/coffee.png"
rows=()
for pic in astronaut:48x40+215+15 coffee:48x40+40+100; do
  name=${pic%%:*} crop=${pic##*:}
  args=(-label source "$work/$name.png")
  for setting in "fast fs" "best fs" "best sierra" "best atkinson" "best jjn" "best seen"; do
    set -- $setting
    out="$work/$name-$1-$2"
    "$build/ham4q" export "$work/$name.png" -o "$out.ham" --encoder $1 --dither $2 --yes --quiet
    "$build/ham4q" view "$out.ham" -o "$out.png" --yes >/dev/null
    args+=(-label "$1 $2" "$out.png")
  done
  montage-im6.q16 "${args[@]}" -crop "$crop" +repage -filter point -resize 600% \
    -geometry +3+3 -tile 7x1 -pointsize 14 "$work/$name-row.png"
  rows+=("$work/$name-row.png")
done
convert-im6.q16 "${rows[@]}" -append -depth 8 -strip -define png:color-type=2 docs/dither-seen.png
