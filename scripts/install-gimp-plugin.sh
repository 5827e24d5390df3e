#!/usr/bin/env bash
# Installs the GIMP 2.10 plug-in into a user's GIMP:
#   scripts/install-gimp-plugin.sh [GIMP_DIR]
# puts file-ham, the modules HAM.4QE and HAMX.4QE, libwin16 and the libvips
# part (libham4q-vips.so and its helper ham4q-decode) side by
# side in GIMP_DIR/plug-ins/file-ham/, each finding its libraries in that
# folder only ($ORIGIN); GIMP finds the plug-in at its next start.
# GIMP_DIR is by default the user's GIMP folder as GIMP takes it:
# $GIMP2_DIRECTORY (relative to the home folder unless absolute), else
# ~/.config/GIMP/2.10.  What is missing is built first (make
# build); BUILD names the build folder (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  gimp_dir=$1
elif [ -n "${GIMP2_DIRECTORY:-}" ]; then
  case $GIMP2_DIRECTORY in
    /*) gimp_dir=$GIMP2_DIRECTORY ;;
    *) gimp_dir=$HOME/$GIMP2_DIRECTORY ;;
  esac
else
  gimp_dir=$HOME/.config/GIMP/2.10
fi
build=${BUILD:-$root/build}
parts=(file-ham HAM.4QE HAMX.4QE libwin16.so libham4q-vips.so ham4q-decode)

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
  # The built runpath names the build folder's layout; here everything
  # lies in one folder.
  cp "$build/$part" "$target/.$part.new"
  cmake -DFILE="$target/.$part.new" -DRUNPATH='$ORIGIN' -P "$root/scripts/set-runpath.cmake" >/dev/null
  mv -f "$target/.$part.new" "$target/$part"
done
echo "install-gimp-plugin: installed into $target"
