#!/usr/bin/env bash
# The plug-in as `cmake --install` lays it out: in a prefix's
# lib/gimp/2.0/plug-ins/file-ham/, it finds the modules in lib/ham4q and
# libwin16 in lib, relative to itself, and writes ham4q export's file;
# $HAM4Q_MODULE makes file-ham-save run another module (here the quality
# module, whose file is another).
#   installed_layout_test.sh BUILD-DIR WORK-DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$2
source "$(dirname "$0")/gimp_session.sh"
need_programs gimp-console-2.10 cmake convert-im6.q16 timeout cmp

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
test_picture rgb "$work/rgb.png"
gimp_folder "$work/gimp"
printf '(plug-in-path "${gimp_dir}/plug-ins:${gimp_plug_in_dir}/plug-ins:%s")\n' \
  "$prefix/lib/gimp/2.0/plug-ins" >"$work/gimp/gimprc"

export_to() {  # OUTPUT [ENVIRONMENT...]
  local out
  out=$(scheme_string "$1")
  shift
  env GIMP2_DIRECTORY="$work/gimp" "$@" timeout 240 gimp-console-2.10 -i -d -f -b \
    "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE $(scheme_string "$work/rgb.png") \"rgb.png\")))
            (drawable (car (gimp-image-get-active-drawable image))))
       (file-ham-save RUN-NONINTERACTIVE image drawable $out $out -1)
       (gimp-image-delete image))" -b '(gimp-quit 0)' >>"$work/gimp.out" 2>>"$work/gimp.err"
}
export_to "$work/installed.ham"
export_to "$work/overridden.ham" HAM4Q_MODULE="$prefix/lib/ham4q/HAMX.4QE"
"$build/ham4q" export "$work/rgb.png" -o "$work/classic.ham" --quiet
"$build/ham4q" export "$work/rgb.png" -o "$work/quality.ham" --quiet --encoder good

failures=0
for pair in installed:classic overridden:quality; do
  written=${pair%%:*} reference=${pair##*:}
  if ! cmp -s "$work/$written.ham" "$work/$reference.ham"; then
    echo "FAIL: $written: not the file ham4q export writes with the $reference module"
    failures=$(( failures + 1 ))
  fi
done
if [ "$failures" -gt 0 ]; then
  cat "$work/gimp.err"
  exit 1
fi
echo "the installed plug-in found its modules; HAM4Q_MODULE chose another"
