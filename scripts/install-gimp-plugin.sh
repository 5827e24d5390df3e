#!/usr/bin/env bash
# Installs the GIMP 2.10 plug-in into a user's GIMP:
#   scripts/install-gimp-plugin.sh [GIMP_DIR]     (default ~/.config/GIMP/2.10)
# puts file-ham, the modules HAM.4QE and HAMX.4QE and libwin16 side by
# side in GIMP_DIR/plug-ins/file-ham/, where the plug-in runs as it is;
# GIMP finds it at its next start.  What is missing is built first (make
# build); BUILD names the build folder (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
gimp_dir=${1:-$HOME/.config/GIMP/2.10}
build=${BUILD:-$root/build}
parts=(file-ham HAM.4QE HAMX.4QE libwin16.so)

for part in "${parts[@]}"; do
  if [ ! -e "$build/$part" ]; then
    make -C "$root" --no-print-directory build BUILD="$build"
    break
  fi
done
if [ ! -x "$build/file-ham" ]; then
  echo "install-gimp-plugin: $build/file-ham was not built: pkg-config finds no gimpui-2.0 >= 2.10" \
       "(Debian: libgimp2.0-dev)" >&2
  exit 1
fi

target=$gimp_dir/plug-ins/file-ham
mkdir -p "$target"
for part in "${parts[@]}"; do
  # Copied beside and renamed into place, so that a running GIMP never
  # sees half a file.
  cp "$build/$part" "$target/.$part.new"
  mv -f "$target/.$part.new" "$target/$part"
done
echo "install-gimp-plugin: installed into $target"
