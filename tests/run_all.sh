#!/usr/bin/env bash
# Tests the package installer, builds every preset and runs the whole test suite in each, then
# checks that the bench node count (the engine's search signature) is the same in every build of
# a revision: the 2.8 beta builds among themselves, the 2.9 alpha builds among themselves.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 4)
presets=(release x64-nolp x64-pext x64-pext-nolp x86 x86-nolp sanitize alpha alpha-pext alpha-x86)
failed=()
signatures=()

echo "=== install_packages"
bash tests/install_packages_test.sh || failed+=("install_packages")

# One group of a preset's tests (ctest's selection and parallelism in the arguments); a failure
# is noted under the group's name and the run goes on.
run_group() {
  local name=$1
  shift
  ctest --test-dir "build/$preset" "$@" --output-on-failure --timeout 900 ||
    failed+=("$preset ($name tests)")
}

for preset in "${presets[@]}"; do
  echo "=== $preset"
  mkdir -p build
  log="build/$preset.log"
  if ! { cmake --preset "$preset" && cmake --build "build/$preset" -j"$jobs"; } >"$log" 2>&1; then
    echo "build of $preset failed:"
    grep -m 20 -E 'error|Error' "$log" || tail -n 20 "$log"
    failed+=("$preset (build)")
    continue
  fi
  # The tests that drive whole engines (each a group of processes that spin while they search)
  # and play timed games run a few at a time, so that they measure the engine, not the load.
  # The timed games go last and alone: with more than one process the main process is pinned
  # to the first processor, which every engine instance of the machine shares. The large-page
  # tests go alone as well: they count the machine's free huge pages.
  engines='^(Stockfish|ProcessGroup|Protocol|Table|Threads|UciProcess|SingleProcess|LargePages)[./]'
  games='^(Stockfish|LargePages)[./]'
  # Every group runs even when one before it failed, so that one failure hides no other.
  run_group unit -j"$jobs" -E "$engines"
  run_group engine -j4 -R "$engines" -E "$games"
  run_group game -j1 -R "$games"
  if [ "$preset" != sanitize ] && [ -x "build/$preset/bench" ]; then
    sig=$("build/$preset/bench" | awk '/^nodes/ {print $2; exit}' || true)
    echo "bench signature of $preset: ${sig:-none}"
    signatures+=("$preset:${sig:-none}")
  fi
done

# Every build of one revision must search exactly the same tree; the two revisions search
# different trees. The alpha presets are the 2.9 alpha builds, all others 2.8 beta.
revision_of() { case "$1" in alpha*) echo alpha ;; *) echo beta ;; esac; }
for revision in beta alpha; do
  first=""
  group=()
  for s in "${signatures[@]}"; do
    [ "$(revision_of "${s%%:*}")" = "$revision" ] || continue
    group+=("$s")
    [ -n "$first" ] || first=${s#*:}
    if [ "${s#*:}" != "$first" ] || [ "$first" = none ]; then
      echo "bench signatures of the $revision builds differ: ${group[*]}"
      failed+=("bench signature ($revision)")
      break
    fi
  done
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all presets built and passed"
