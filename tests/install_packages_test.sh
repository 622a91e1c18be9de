#!/usr/bin/env bash
# Runs tools/install_packages.sh against stand-ins for apt-get, sudo and id on a PATH of their
# own, so that what it installs, how it asks for root and how it gives up can be checked on any
# machine, with no network and without touching the system.
set -uo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/tools/install_packages.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# One case: name | programs on the PATH | user id | apt-get's behaviour | arguments |
# expected status | expected apt-get calls (";"-separated) | expected last line of stderr.
# apt-get's behaviour: ok, stale (install fails until the lists are updated), offline (all fail),
# none (no apt-get at all).
run_case() {
  local name=$1 programs=$2 uid=$3 apt=$4 args=$5 want_status=$6 want_calls=$7 want_last=$8
  local bin="$work/$name"
  mkdir -p "$bin"
  for p in $programs; do
    case "$p" in
      g++-no32) printf '#!/bin/bash\nfor a; do [ "$a" = -m32 ] && exit 1; done; exit 0\n' >"$bin/g++" ;;
      sudo) printf '#!/bin/bash\n[ "$1" = -v ] && exit 0\necho -n "sudo " >>"%s/calls"\nexec "$@"\n' "$bin" >"$bin/sudo" ;;
      sudo-refuses) printf '#!/bin/bash\necho "sudo $*" >>"%s/calls"\nexit 1\n' "$bin" >"$bin/sudo" ;;
      *) printf '#!/bin/bash\nexit 0\n' >"$bin/$p" ;;
    esac
  done
  printf '#!/bin/bash\necho %s\n' "$uid" >"$bin/id"
  if [ "$apt" != none ]; then
    cat >"$bin/apt-get" <<EOF
#!/bin/bash
args=("\$@"); echo "apt-get \${args[*]}" >>"$bin/calls"
case "$apt:\${args[*]}" in
  ok:*) exit 0 ;;
  stale:*update*) : >"$bin/updated"; exit 0 ;;
  stale:*install*) [ -f "$bin/updated" ] ;;
  *) exit 100 ;;
esac
EOF
  fi
  chmod +x "$bin"/*
  touch "$bin/calls"
  local status=0
  # shellcheck disable=SC2086
  PATH="$bin" /bin/bash "$script" $args >"$bin/out" 2>"$bin/err" || status=$?
  local calls last
  calls=$(sed 's/ -q -y --no-install-recommends//' "$bin/calls" | paste -sd ';' -)
  last=$(tail -n 1 "$bin/err")
  if [ "$status" != "$want_status" ] || [ "$calls" != "$want_calls" ] ||
     { [ -n "$want_last" ] && [ "$last" != "$want_last" ]; }; then
    echo "FAIL $name: status $status (want $want_status)"
    echo "  calls: '$calls'"
    echo "  want:  '$want_calls'"
    echo "  last stderr line: '$last'"
    [ -n "$want_last" ] && echo "  want:             '$want_last'"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

run_case all-present "cmake g++ make" 1000 offline "" 0 "" ""
run_case root-installs "g++ make" 0 ok "" 0 "apt-get install cmake" ""
run_case stale-lists-updated-once "g++" 0 stale "" 0 \
  "apt-get install cmake make;apt-get update;apt-get install cmake make" ""
run_case user-with-sudo "cmake make sudo" 1000 ok "" 0 "sudo apt-get install g++" ""
run_case user-without-sudo "g++ make" 1000 ok "" 1 "" \
  "Missing packages: cmake. Install them as root: apt-get install -y cmake, then run this command again."
run_case offline "g++ make" 0 offline "" 1 "apt-get install cmake;apt-get update" \
  "Missing packages: cmake. apt-get could not install them (see above). Install them with: apt-get install -y cmake, then run this command again."
run_case offline-with-sudo "g++ make sudo" 1000 offline "" 1 "sudo apt-get install cmake;sudo apt-get update" \
  "Missing packages: cmake. apt-get could not install them (see above). Install them with: sudo apt-get install -y cmake, then run this command again."
run_case sudo-refuses "g++ make sudo-refuses" 1000 ok "" 1 "sudo -v" \
  "Missing packages: cmake. sudo refused. Install them as root: apt-get install -y cmake, then run this command again."
run_case not-debian "g++ make" 0 none "" 1 "" \
  "Missing packages: cmake. This is not a Debian or Ubuntu system: install them with its package manager, then run this command again."
run_case bad-argument "cmake g++ make" 0 ok "--test" 2 "" ""

# The test packages: a compiler without 32-bit libraries needs g++-multilib. googletest and
# stockfish are judged by files of the real machine, so only the first package is checked here.
run_case tests-multilib "cmake g++-no32 make" 0 ok "--tests" 0 "$(
  want="apt-get install g++-multilib"
  [ -f /usr/src/googletest/CMakeLists.txt ] || want+=" googletest"
  [ -x /usr/games/stockfish ] || want+=" stockfish"
  echo "$want")" ""

if [ "$failures" -gt 0 ]; then
  echo "install_packages: $failures case(s) failed"
  exit 1
fi
echo "install_packages: all cases passed"
