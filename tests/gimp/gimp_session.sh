# Sourced by the GIMP tests.  What running GIMP in a test needs:
# - a fresh GIMP2_DIRECTORY for every run (a killed GIMP leaves a crash
#   recovery dialog behind that blocks the next run with a window);
# - (gimp-quit 0) as a batch command of its own, and the whole run under
#   timeout: an error before the quit in the same command would leave GIMP
#   running for good;
# - judging by the files written and by stderr, never by GIMP's exit
#   status, which is 0 when a batch command failed too.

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

# gimp_folder DIR BUILD: DIR becomes a fresh GIMP folder with the plug-in
# installed into it by the install script, as a user installs it.
gimp_folder() {
  local folder=$1 build=$2
  rm -rf "$folder"
  # GIMP writes its data folders at exit and complains when they are missing.
  mkdir -p "$folder"/{brushes,dynamics,gradients,palettes,patterns,tool-presets}
  BUILD=$build "$(dirname "${BASH_SOURCE[0]}")/../../scripts/install-gimp-plugin.sh" "$folder" >/dev/null
}

# A Scheme string literal of a path.
scheme_string() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}
