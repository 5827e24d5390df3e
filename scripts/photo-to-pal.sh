#!/usr/bin/env bash
# Makes docs/photo-to-pal.png, the README's photo picture: a generated
# 3000 x 2000 scene (a stand-in for a photo: sky, hills, a sun, texture),
# left as the quality module was given it on a PAL screen (--keep-scaled),
# right what a PAL Amiga shows of the README's recipe.  Prints the PSNR of
# the recipe and of the classic module on the same scene.
#   scripts/photo-to-pal.sh [BUILD]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert-im6.q16 -size 3000x1300 gradient:'#3a6fb8'-'#f2c89a' \
  \( -size 3000x700 -seed 7 plasma:'#2f5d2a'-'#a08a4a' -blur 0x6 \) -append \
  -fill '#fff2c0' -draw 'circle 2200,600 2200,780' \
  -fill '#5a3d2b' -draw 'polygon 0,1500 700,1150 1400,1450 2100,1200 3000,1500 3000,2000 0,2000' \
  \( -size 3000x2000 -seed 11 plasma: -colorspace gray -blur 0x2 \) -compose softlight -composite \
  -quality 92 "$work/scene.jpg"
"$build/ham4q" export "$work/scene.jpg" -o "$work/good.ham" --mode pal --encoder good --dither none \
  --keep-scaled "$work/given.png" --yes --quiet
"$build/ham4q" export "$work/scene.jpg" -o "$work/classic.ham" --mode pal --yes --quiet
"$build/ham4q" view "$work/good.ham" -o "$work/shown.png" --compare "$work/scene.jpg" --mode pal --yes |
  sed -n 's/^PSNR.*: /recipe (--encoder good --dither none): /p'
"$build/ham4q" view "$work/classic.ham" -o "$work/classic.png" --compare "$work/scene.jpg" --mode pal --yes |
  sed -n 's/^PSNR.*: /HAM.4QE: /p'
pngtopnm "$work/given.png" >"$work/given.ppm"
pngtopnm "$work/shown.png" >"$work/shown.ppm"
pamcat -lr "$work/given.ppm" "$work/shown.ppm" | pnmtopng -compression 9 >docs/photo-to-pal.png
