# Sourced by the GIMP tests.  What running GIMP in a test needs:
# - a fresh GIMP2_DIRECTORY for every run (a killed GIMP leaves a crash
#   recovery dialog behind that blocks the next run with a window);
# - (gimp-quit 0) as a batch command of its own, and the whole run under
#   timeout: an error before the quit in the same command would leave GIMP
#   running for good;
# - judging by the files written and by stderr, never by GIMP's exit
#   status, which is 0 when a batch command failed too;
# - waits and time limits made for a loaded machine: GIMP's first start
#   in a fresh folder queries every plug-in, which takes minutes when the
#   processors are shared.  A wait ends as soon as what it waits for comes.

# Ends the test as skipped (ctest's SKIP_RETURN_CODE) with the reason.
skip() {
  echo "skipped: $*"
  exit 77
}

need_programs() {
  local program
  for program in "$@"; do
    command -v "$program" >/dev/null || skip "$program is not installed (make test installs it)"
  done
}

# gimp_folder DIR [BUILD]: DIR becomes a fresh GIMP folder, with BUILD's
# plug-in installed into it by the install script as a user installs it.
# The user's cache, configuration, data and runtime folders become fresh
# ones beside it too (GEGL's swap, GTK's settings and recent files, dconf):
# a run shares nothing with GIMP sessions of other tests or users.
gimp_folder() {
  local folder=$1 build=${2:-} own=$1.user
  rm -rf "$folder" "$own"
  # GIMP writes its data folders at exit and complains when they are missing.
  mkdir -p "$folder"/{brushes,dynamics,gradients,palettes,patterns,tool-presets}
  mkdir -p "$own"/{cache,config,data,state} && mkdir -m 700 "$own/runtime"
  export XDG_CACHE_HOME=$own/cache XDG_CONFIG_HOME=$own/config XDG_DATA_HOME=$own/data \
    XDG_STATE_HOME=$own/state XDG_RUNTIME_DIR=$own/runtime
  [ -z "$build" ] ||
    BUILD=$build "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/install-gimp-plugin.sh" "$folder" >/dev/null
}

# test_picture NAME FILE: the test pictures, each of one PNG colour type
# (tall is a standard size and interlaced by default; grey is taller than
# wide too; the transparent pixels of palette-trns and rgba keep a colour;
# rgb16 has 16 bits a sample).
test_picture() {
  local picture=$1 file=$2 make=(convert-im6.q16)
  case $picture in
    rgb) make+=(-size 64x40 -seed 1 plasma:red-blue -depth 8 -define png:color-type=2 "$file") ;;
    palette) make+=(-size 48x30 -seed 2 plasma:green-yellow -depth 8 -colors 24 PNG8:"$file") ;;
    palette-trns) make+=(-size 48x30 -seed 3 plasma:blue-orange -depth 8 -alpha set -channel A
                         -fx 'i<12&&j<10?0:1' +channel -colors 20 PNG8:"$file") ;;
    grey) make+=(-size 40x64 -seed 4 plasma:black-white -colorspace Gray -depth 8 -define png:color-type=0
                 "$file") ;;
    rgba) make+=(-size 64x48 -seed 5 plasma:purple-cyan -depth 8 -alpha set -channel A -fx 'i/w' +channel
                 -define png:color-type=6 "$file") ;;
    tall) make+=(-size 320x400 -seed 6 plasma:red-blue -depth 8 -define png:color-type=2 "$file") ;;
    rgb16) make+=(-size 64x40 -seed 7 plasma:red-blue -depth 16 -define png:color-type=2 "$file") ;;
  esac
  "${make[@]}" || skip "ImageMagick could not make the test picture $picture"
}

# A Scheme string literal of a path.
scheme_string() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}
