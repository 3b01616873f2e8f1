#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# build, once under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# connection and server tests once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
ctest_with_display() {
  # Window tests need an X server; Xvfb stands in when there is no display.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x720x24" ctest "$@"
  else
    ctest "$@"
  fi
}

# True when every test that failed in the last run passed all its checks and
# only LeakSanitizer's own thread-stopping tracer crashed at exit (a rare
# fault of the sanitizer with Mesa's threads alive, not of the program).
only_leak_tracer_crashes() {
  local dir="build/$1/Testing/Temporary" name block
  [ -s "$dir/LastTestsFailed.log" ] || return 1
  while IFS= read -r line; do
    name="${line#*:}"
    block=$(awk -v n="$name" '$0 ~ ("Test: " n "$") {on=1} on {print} on && /^<end of output>/ {exit}' \
      "$dir/LastTest.log")
    grep -q "LeakSanitizer has encountered a fatal error" <<<"$block" || return 1
    grep -q "\[  PASSED  \]" <<<"$block" || return 1
    grep -q "Tracer caught signal" <<<"$block" || return 1
  done <"$dir/LastTestsFailed.log"
}

run_ctest() {
  if ctest_with_display --preset "$1" -j "$jobs"; then return 0; fi
  if [ "$1" != dev ] && only_leak_tracer_crashes "$1"; then
    echo "== $1: the leak checker's tracer crashed after tests that passed; running those again"
    ctest_with_display --preset "$1" --rerun-failed
    return
  fi
  return 1
}

for preset in dev asan tsan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  run_ctest "$preset"
done
