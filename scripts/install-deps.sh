#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.list that are missing.
# It installs only when it can without asking (as root, or through
# `sudo -n`); otherwise it names the packages it would install and leaves
# it to CMake to report what is really missing.
set -euo pipefail
here=$(dirname "$0")

packages=()
while read -r package _; do
  [[ -z "$package" || "$package" == \#* ]] && continue
  packages+=("$package")
done <"$here/packages.list"

missing=()
for package in "${packages[@]}"; do
  if ! command -v dpkg-query >/dev/null ||
     ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "install-deps: not installing (needs root or sudo without a password): ${missing[*]}" >&2
  echo "install-deps: CMake will report any that the build really lacks." >&2
  exit 0
fi
if ! command -v apt-get >/dev/null; then
  echo "install-deps: no apt-get; wanted: ${missing[*]}" >&2
  exit 0
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
