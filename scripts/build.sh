#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds into
# build/ (or build-sanitize/ with --sanitize: AddressSanitizer and
# UndefinedBehaviorSanitizer). Used by ./run and ./test; quick when nothing
# changed. Prints the build folder on standard output.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

install_missing_packages() {
  local wanted missing=()
  wanted=$(grep -v '^\s*#' "$root/scripts/packages.txt" | grep -v '^\s*$')
  for pkg in $wanted; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
}

build_project() {
  local build="$root/build" options=()
  if [ "${1:-}" = "--sanitize" ]; then
    build="$root/build-sanitize"
    options=(-DZINDORA_SANITIZE=ON)
  fi
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >&2
  fi
  cmake --build "$build" >&2
  echo "$build"
}

install_missing_packages
build_project "$@"
