#!/usr/bin/env bash
# The main job: converts the bundled sample picture to a HAM6 ILBM file and
# renders what an Amiga would show, with its PSNR against the original.
set -euo pipefail
build=${1:-build}
sample=samples/sample.png
out="$build/demo"
mkdir -p "$out"
"$build/ham4q" info | head -3
"$build/ham4q" export "$sample" -o "$out/sample.ham" --yes
"$build/ham4q" view "$out/sample.ham" -o "$out/sample-preview.png" --compare "$sample" --yes
echo "The HAM file is $out/sample.ham; what an Amiga shows is $out/sample-preview.png."
