#!/usr/bin/env bash
# The plug-in run interactively in GIMP under Xvfb: the options dialog of
# the classic module comes up for the tall picture with Interlace ticked
# (the module's own choice for a picture taller than wide), and Return
# writes the file ham4q export writes; then the quality module's dialog,
# whose defaults are the module's, the same way.  Screenshots of both
# dialogs are kept in WORK-DIR.
#   options_dialog_test.sh BUILD-DIR WORK-DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$2
source "$(dirname "$0")/gimp_session.sh"
need_programs gimp-2.10 xvfb-run xauth dbus-run-session xdotool import convert-im6.q16 timeout cmp

rm -rf "$work"
mkdir -p "$work"
test_picture tall "$work/tall.png"
gimp_folder "$work/gimp" "$build"

# Inside the X server: GIMP runs the two exports while the dialogs are
# photographed and answered with Return, each as soon as it is up.
cat >"$work/session.sh" <<'INNER'
#!/usr/bin/env bash
work=$1 export_both=$2
gimp-2.10 --no-splash -n -d -f -b "$export_both" -b '(gimp-quit 0)' >"$work/gimp.out" 2>"$work/gimp.err" &
gimp=$!
answer() {  # WINDOW-NAME SCREENSHOT
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n 1)
  [ -n "$window" ] || { echo "no window '$1' came up"; return 1; }
  sleep 0.5  # drawn
  import -window "$window" "$2"
  xdotool windowfocus --sync "$window" key Return
}
answer '^Export Image as Amiga HAM$' "$work/classic-dialog.png" &&
  answer '^Export Image as Amiga HAM \(quality\)$' "$work/quality-dialog.png"
wait "$gimp"
INNER
chmod +x "$work/session.sh"

tall=$(scheme_string "$work/tall.png")
classic=$(scheme_string "$work/classic.ham")
quality=$(scheme_string "$work/quality.ham")
export_both="(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE $tall $tall)))
                    (drawable (car (gimp-image-get-active-drawable image))))
  (file-ham-save RUN-INTERACTIVE image drawable $classic $classic -1)
  (file-hamx-save RUN-INTERACTIVE image drawable $quality $quality -1 -1 -1 -1 -1)
  (gimp-image-delete image))"
started=$SECONDS
GIMP2_DIRECTORY=$work/gimp timeout 100 xvfb-run -a -s '-screen 0 1024x768x24' \
  dbus-run-session "$work/session.sh" "$work" "$export_both" 2>"$work/session.err"
echo "GIMP under Xvfb: $(( SECONDS - started )) s"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$(( failures + 1 ))
}
"$build/ham4q" export "$work/tall.png" -o "$work/classic-reference.ham" --quiet
"$build/ham4q" export "$work/tall.png" -o "$work/not-interlaced.ham" --quiet --no-interlace
"$build/ham4q" export "$work/tall.png" -o "$work/quality-reference.ham" --quiet --encoder good
# The Interlace box matters: the file without it is another file.
cmp -s "$work/classic-reference.ham" "$work/not-interlaced.ham" && fail "interlacing changes nothing here"
for name in classic quality; do
  if [ ! -f "$work/$name.ham" ]; then
    fail "$name: Return in the options dialog wrote no file"
  elif ! cmp -s "$work/$name.ham" "$work/$name-reference.ham"; then
    fail "$name: the file differs from ham4q export's"
  fi
  [ -f "$work/$name-dialog.png" ] || fail "$name: no screenshot of the options dialog"
done
grep -q 'execution error' "$work/gimp.err" && fail "a batch command failed"

if [ "$failures" -gt 0 ]; then
  echo "--- the session:"
  cat "$work/session.err" "$work/gimp.err"
  exit 1
fi
echo "Return in both options dialogs wrote ham4q export's files; screenshots in $work"
