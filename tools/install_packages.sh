#!/usr/bin/env bash
# Installs the Debian packages that building Morv needs, and with --tests also those its tests
# need: only the ones missing, so that on a machine that has them all it needs neither the
# network nor root. Runs apt-get as root, or through sudo for an ordinary user. Where a package
# cannot be installed it ends with one line that names the packages and how to install them,
# rather than leaving the build to fail later with a compiler or CMake error.
set -euo pipefail

tests=no
case "${1-}" in
  "") ;;
  --tests) tests=yes ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

# Each package is judged by what the build or the tests take from it, not by the package
# database, so that a compiler or CMake installed another way counts too.
missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
if [ "$tests" = yes ]; then
  # The 32-bit builds need the compiler's 32-bit libraries: asking the compiler to link a
  # program is surer than guessing where they live.
  echo 'int main() {}' | g++ -m32 -x c++ - -o /dev/null >/dev/null 2>&1 || missing+=(g++-multilib)
  [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
  [ -x /usr/games/stockfish ] || missing+=(stockfish)
fi
[ "${#missing[@]}" -gt 0 ] || exit 0

give_up() {
  echo "Missing packages: ${missing[*]}. $1, then run this command again." >&2
  exit 1
}

command -v apt-get >/dev/null 2>&1 ||
  give_up "This is not a Debian or Ubuntu system: install them with its package manager"
install="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
  export DEBIAN_FRONTEND=noninteractive
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
  # Asked once, up front: a user whom sudo refuses learns it before any download.
  sudo -v || give_up "sudo refused. Install them as root: $install"
  install="sudo $install"
else
  give_up "Install them as root: $install"
fi

apt=("${as_root[@]}" apt-get -q -y --no-install-recommends)
echo "Installing ${missing[*]}"
if ! "${apt[@]}" install "${missing[@]}"; then
  # A fresh machine has no package lists and an old one stale lists: fetch them once and retry.
  echo "Updating the package lists and trying again"
  if ! "${apt[@]}" update || ! "${apt[@]}" install "${missing[@]}"; then
    give_up "apt-get could not install them (see above). Install them with: $install"
  fi
fi
