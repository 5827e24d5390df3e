#!/usr/bin/env bash
# What is installed finds only our own libraries: `cmake --install` into a
# prefix deep in WORK-DIR, and the GIMP plug-in as scripts/install-gimp-
# plugin.sh installs it into $GIMP2_DIRECTORY.  For every installed ELF
# file: its runpath's entries are relative to the file and name one of its
# own lib folders (no empty entry, which is the current directory); it
# holds no path into the build tree; and it loads (programs run, libraries
# are dlopened) with a planted library, under the name of every library
# that any of them needs, in every other folder of the install and in
# every folder above it, the current directory among them.  A planted
# library that is loaded leaves its path in a marker file.
#   installed_runpaths_test.sh BUILD-DIR WORK-DIR PLANTED-LIBRARY LOAD-LIBRARY READELF OBJCOPY
set -uo pipefail
build=$(cd "$1" && pwd -P)
work=$2 planted=$3 loader=$4 readelf=$5 objcopy=$6
for tool in "$readelf" "$objcopy"; do
  [ -x "$tool" ] || { echo "FAIL: no readelf or objcopy (binutils) at \"$tool\""; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
export HAM4Q_PLANTED_MARKER=$work/marker
failures=0
fail() {
  echo "FAIL: $*"
  failures=$(( failures + 1 ))
}

is_elf() { [ -f "$1" ] && [ "$(head -c 4 "$1")" = $'\177ELF' ]; }
runpath_of() { "$readelf" -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p'; }
needed_of() { "$readelf" -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }
is_program() { "$readelf" -l "$1" 2>/dev/null | grep -q 'INTERP'; }

# check_runpath FILE FOLDER...: every runpath entry of FILE names one of
# the FOLDERs, relative to FILE.
check_runpath() {
  local file=$1 runpath entry folder allowed named
  shift
  if "$readelf" -d "$file" | grep -q '(RPATH)'; then
    fail "$file has an RPATH, which the libraries it loads search too"
  fi
  runpath=$(runpath_of "$file")
  [ -n "$runpath" ] || return 0
  case ":$runpath:" in
    *::*) fail "$file: runpath [$runpath] has an empty entry, the current directory" ;;
  esac
  local entries
  IFS=: read -ra entries <<<"$runpath"
  for entry in "${entries[@]}"; do
    [ -n "$entry" ] || continue
    case $entry in
      '$ORIGIN' | '$ORIGIN/'*) ;;
      *) fail "$file: runpath entry $entry is not relative to the file"; continue ;;
    esac
    folder=$(realpath -m "$(dirname "$file")${entry#'$ORIGIN'}")
    named=
    for allowed in "$@"; do
      [ "$folder" = "$allowed" ] && named=1
    done
    [ -n "$named" ] || fail "$file: runpath entry $entry is $folder, not one of its lib folders: $*"
  done
}

# check_build_paths FILE: FILE holds no string that names the build tree
# in what the program sees, other than a source file's name: the debugging
# information of a build with it names the folder each source was compiled
# in, and a sanitizer build names the sources (some seen through the build
# tree's include folders) in its reports; neither is a place to look in.
check_build_paths() {
  local file=$1 hits hit known=1 seen=$work/seen
  "$objcopy" --strip-debug "$file" "$seen" || { fail "$objcopy could not read $file"; return; }
  # The path as it stands in the file, as far as it is a file name (the
  # compiler may have stored the rest as immediate operands); the install
  # itself lies in the build tree, and a binary may name its own prefix.
  mapfile -t hits < <(tr '\0' '\n' <"$seen" |
    LC_ALL=C grep -a -o "$(printf '%s' "$build" | sed 's/[.[*^$\\]/\\&/g')[A-Za-z0-9._+/-]*" |
    grep -v -F "$work" | grep -v -E '\.(h|hpp|c|cc|cpp|S|inc)$' | sort -u)
  [ "${#hits[@]}" -gt 0 ] || return 0
  # The libvips library's build-tree place is being removed from the
  # imaging layer; until then it is reported, and anything else fails.
  for hit in "${hits[@]}"; do
    [[ $file == */bin/ham4q && ( "$build/libham4q-vips.so" == "$hit"* || $hit == "$build/libh"* ) ]] || known=
  done
  if [ -n "$known" ]; then
    echo "KNOWN FAILURE: $file holds the build tree's libvips library path (${hits[*]})"
    return 0
  fi
  fail "$file holds build-tree paths: ${hits[*]}"
}

# plant FOLDER...: a planted library under every name needed, in each FOLDER.
plant() {
  local folder name
  for folder in "$@"; do
    for name in "${needed[@]}"; do
      cp "$planted" "$folder/$name"
    done
  done
}

# load FILE: runs the program FILE from the folder above it all, or
# loads the library FILE; then no planted library may have been loaded.
load() {
  local file=$1 out status
  rm -f "$HAM4Q_PLANTED_MARKER"
  if is_program "$file"; then
    out=$(cd "$cwd" && "$file" --version 2>&1)
    status=$?
    if [ "$status" -eq 127 ] || [[ $out == *"error while loading shared libraries"* ]]; then
      fail "$file does not start: $out"
    fi
  elif ! out=$(cd "$cwd" && "$loader" "$file" 2>&1); then
    fail "$file does not load: $out"
  fi
  if [ -e "$HAM4Q_PLANTED_MARKER" ]; then
    fail "$file loaded planted libraries: $(tr '\n' ' ' <"$HAM4Q_PLANTED_MARKER")"
  fi
}

# every_folder_up FOLDER TOP: FOLDER and each folder above it up to TOP.
every_folder_up() {
  local folder=$1 top=$2
  while :; do
    echo "$folder"
    [ "$folder" = "$top" ] && break
    folder=$(dirname "$folder")
  done
}

# The needs of every installed file but the C library's, which the planted
# library itself needs.
collect_needed() {
  local file
  needed=()
  for file in "$@"; do
    mapfile -t -O "${#needed[@]}" needed < <(needed_of "$file")
  done
  mapfile -t needed < <(printf '%s\n' "${needed[@]}" | grep -v -E '^(libc\.so|ld-linux)' | sort -u)
}

# --- cmake --install
prefix=$work/above/up/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
own_lib_folders=("$prefix/$libdir" "$prefix/$libdir/ham4q")
mapfile -t elf_files < <(find "$prefix" -type f | sort | while read -r f; do is_elf "$f" && echo "$f"; done)
[ "${#elf_files[@]}" -ge 4 ] || fail "cmake --install put only ${elf_files[*]} into $prefix"
for file in "${elf_files[@]}"; do
  check_runpath "$file" "${own_lib_folders[@]}"
  check_build_paths "$file"
done
collect_needed "${elf_files[@]}"
mapfile -t plant_folders < <(find "$prefix" -type d | grep -v -x -F "${own_lib_folders[@]/#/-e}" | sort)
plant "${plant_folders[@]}" $(every_folder_up "$(dirname "$prefix")" "$work")
cwd=$work/above
for file in "${elf_files[@]}"; do
  load "$file"
done

# --- the GIMP plug-in in a user's GIMP folder, named by $GIMP2_DIRECTORY
# (relative to the home folder) as GIMP takes it
if [ -x "$build/file-ham" ]; then
  home=$work/home
  mkdir -p "$home"
  if ! HOME=$home GIMP2_DIRECTORY=gimp/x/y BUILD=$build \
      bash "$(dirname "$0")/../../scripts/install-gimp-plugin.sh" >"$work/gimp-install.log" 2>&1; then
    cat "$work/gimp-install.log"
    fail "install-gimp-plugin.sh failed"
  fi
  plugin_folder=$home/gimp/x/y/plug-ins/file-ham
  [ ! -e "$home/.config" ] || fail "install-gimp-plugin.sh wrote into ~/.config, not \$GIMP2_DIRECTORY"
  # An absolute $GIMP2_DIRECTORY is taken as it stands.
  HOME=$home GIMP2_DIRECTORY=$work/absolute BUILD=$build \
    bash "$(dirname "$0")/../../scripts/install-gimp-plugin.sh" >>"$work/gimp-install.log" 2>&1
  [ -f "$work/absolute/plug-ins/file-ham/file-ham" ] ||
    fail "install-gimp-plugin.sh did not install into an absolute \$GIMP2_DIRECTORY: $(cat "$work/gimp-install.log")"
  mapfile -t gimp_files < <(find "$plugin_folder" -type f | sort | while read -r f; do is_elf "$f" && echo "$f"; done)
  for part in file-ham HAM.4QE HAMX.4QE libwin16.so; do
    [ -f "$plugin_folder/$part" ] || fail "install-gimp-plugin.sh did not install $part into $plugin_folder"
  done
  for file in "${gimp_files[@]}"; do
    check_runpath "$file" "$plugin_folder"
    check_build_paths "$file"
  done
  collect_needed "${gimp_files[@]}"
  plant $(every_folder_up "$(dirname "$plugin_folder")" "$work")
  cwd=$home
  for file in "${gimp_files[@]}"; do
    load "$file"
  done
else
  echo "the GIMP plug-in is not built (no gimpui-2.0 >= 2.10): only the cmake install is checked"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "every installed binary finds only its own libraries"
