#!/usr/bin/env bash
# The plug-in run interactively in GIMP under Xvfb: the options dialog of
# the classic module comes up for the tall picture with Interlace ticked
# (the module's own choice for a picture taller than wide), and Return
# writes the file ham4q export writes.  Then the quality module's dialog,
# whose defaults are the module's: AGA chosen in the Display list with
# its mnemonic (Return there would open the list; Alt+E is Export) writes
# ham4q export --display aga's file; the next
# time the dialog comes up with AGA remembered.  HAM8 ticked with its
# mnemonic writes ham4q export --ham8's file, and so does a run with the
# last values, without a dialog.  The first screen chosen in the Screen
# list with its mnemonic (HAM8 still remembered) writes ham4q export
# --ham8 --mode pal's file: the picture scaled and padded to it.  Screenshots of the dialogs are kept in
# WORK-DIR.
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
answer() {  # WINDOW-NAME SCREENSHOT KEY...
  local name=$1 screenshot=$2 window
  shift 2
  # Searched again until it is up: a search that meets a window being
  # destroyed (the last dialog's) fails with an X error.  The first one
  # comes once GIMP has started and queried its plug-ins: on a loaded
  # machine that takes minutes.
  local deadline=$(( SECONDS + 240 ))
  until window=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1); [ -n "$window" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "no window '$name' came up"; return 1; }
    sleep 0.2
  done
  sleep 0.5  # drawn
  import -window "$window" "$screenshot"
  xdotool windowfocus --sync "$window" key --delay 100 "$@"
  # Gone before the next dialog of the same name is looked for.
  while xdotool search --onlyvisible --name "$name" 2>/dev/null | grep -qx "$window"; do sleep 0.1; done
}
quality='^Export Image as Amiga HAM, quality \(HAMX\.4QE\)$'
answer '^Export Image as Amiga HAM, classic \(HAM\.4QE\)$' "$work/classic-dialog.png" Return &&
  answer "$quality" "$work/quality-dialog.png" alt+p Down alt+e &&
  answer "$quality" "$work/quality-remembered.png" Return &&
  answer "$quality" "$work/quality-ham8.png" alt+8 Return &&
  answer "$quality" "$work/quality-screen.png" alt+s Down alt+e
wait "$gimp"
INNER
chmod +x "$work/session.sh"

tall=$(scheme_string "$work/tall.png")
classic=$(scheme_string "$work/classic.ham")
quality=$(scheme_string "$work/quality.ham")
remembered=$(scheme_string "$work/remembered.ham")
ham8=$(scheme_string "$work/ham8.ham")
last_values=$(scheme_string "$work/last-values.ham")
screen=$(scheme_string "$work/screen.ham")
export_both="(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE $tall $tall)))
                    (drawable (car (gimp-image-get-active-drawable image))))
  (file-ham-save RUN-INTERACTIVE image drawable $classic $classic -1)
  (file-hamx-save RUN-INTERACTIVE image drawable $quality $quality -1 -1 -1 -1 -1 -1 -1 -1 -1)
  (file-hamx-save RUN-INTERACTIVE image drawable $remembered $remembered -1 -1 -1 -1 -1 -1 -1 -1 -1)
  (file-hamx-save RUN-INTERACTIVE image drawable $ham8 $ham8 -1 -1 -1 -1 -1 -1 -1 -1 -1)
  (file-hamx-save RUN-WITH-LAST-VALS image drawable $last_values $last_values -1 -1 -1 -1 -1 -1 -1 -1 -1)
  (file-hamx-save RUN-INTERACTIVE image drawable $screen $screen -1 -1 -1 -1 -1 -1 -1 -1 -1)
  (gimp-image-delete image))"
started=$SECONDS
GIMP2_DIRECTORY=$work/gimp timeout 480 xvfb-run -a -s '-screen 0 1024x768x24' \
  dbus-run-session "$work/session.sh" "$work" "$export_both" 2>"$work/session.err"
echo "GIMP under Xvfb: $(( SECONDS - started )) s"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$(( failures + 1 ))
}
"$build/ham4q" export "$work/tall.png" -o "$work/classic-reference.ham" --quiet
"$build/ham4q" export "$work/tall.png" -o "$work/not-interlaced.ham" --quiet --no-interlace
"$build/ham4q" export "$work/tall.png" -o "$work/ham8-reference.ham" --quiet --encoder good --ham8
"$build/ham4q" export "$work/tall.png" -o "$work/aga-reference.ham" --quiet --encoder good --display aga
"$build/ham4q" export "$work/tall.png" -o "$work/ocs.ham" --quiet --encoder good
"$build/ham4q" export "$work/tall.png" -o "$work/screen-reference.ham" --quiet --encoder good --ham8 --mode pal
# AGA shows a HAM6 modify as OCS does: HAM6 for AGA is the OCS file.
cmp -s "$work/aga-reference.ham" "$work/ocs.ham" || fail "HAM6 for AGA differs from HAM6 for OCS"
# The Interlace box matters: the file without it is another file.
cmp -s "$work/classic-reference.ham" "$work/not-interlaced.ham" && fail "interlacing changes nothing here"
for pair in classic:classic quality:aga remembered:aga ham8:ham8 last-values:ham8 screen:screen; do
  name=${pair%%:*} reference=${pair##*:}
  if [ ! -f "$work/$name.ham" ]; then
    fail "$name: no file was written"
  elif ! cmp -s "$work/$name.ham" "$work/$reference-reference.ham"; then
    fail "$name: the file differs from ham4q export's ($reference)"
  fi
done
for screenshot in classic-dialog quality-dialog quality-remembered quality-ham8 quality-screen; do
  [ -f "$work/$screenshot.png" ] || fail "no screenshot $screenshot.png of the options dialog"
done
grep -q 'execution error' "$work/gimp.err" && fail "a batch command failed"

if [ "$failures" -gt 0 ]; then
  echo "--- the session:"
  cat "$work/session.err" "$work/gimp.err"
  exit 1
fi
echo "the options dialogs wrote ham4q export's files and remembered AGA and HAM8; screenshots in $work"
