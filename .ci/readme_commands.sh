# The README's two set-up commands, read from the README and run exactly as they stand there, for
# .ci/run on this machine and .ci/debian13 inside a fresh Debian 13 root. Sourced from the
# project's folder.

# Fills readme_commands with the code blocks of the README's set-up section, each one line:
# [0] builds and starts the engine, [1] builds and runs every test.
load_readme_commands() {
  local setup
  if ! setup=$(awk '
      /^## / { in_setup = /^## Set-up/ }
      in_setup && /^```/ { if (in_block) { if (lines != 1) bad = 1; blocks++ } in_block = !in_block; lines = 0; next }
      in_setup && in_block { lines++; print }
      END { exit (bad || in_block || blocks != 2) }' README.md); then
    echo "README: its set-up section must hold exactly two code blocks of one command each"
    return 1
  fi
  mapfile -t readme_commands <<<"$setup"
}

# Runs command 1 through `$1` (a function that runs one shell command line in the project's
# folder), with its output also in the file `$2`. The command must build the engine and start
# it, which prints its banner and ends with status 0 when its input is closed.
run_readme_command_1() {
  local run=$1 log=$2
  echo "=== README command 1: ${readme_commands[0]}"
  local -
  set -o pipefail  # the command's status, not tee's
  if ! "$run" "${readme_commands[0]}" </dev/null 2>&1 | tee "$log"; then
    echo "README command 1 failed"
    return 1
  fi
  if ! grep -q '^Morv ' "$log"; then
    echo "README command 1 did not start the engine: no banner"
    return 1
  fi
}

# Runs command 2, which builds and tests every preset, through `$1`.
run_readme_command_2() {
  local run=$1
  echo "=== README command 2: ${readme_commands[1]}"
  if ! "$run" "${readme_commands[1]}" </dev/null; then
    echo "README command 2 failed"
    return 1
  fi
}
