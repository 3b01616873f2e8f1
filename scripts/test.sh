#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# build, once under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# connection and server tests once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
run_ctest() {
  # Window tests need an X server; Xvfb stands in when there is no display.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset "$1" -j "$jobs"
  else
    ctest --preset "$1" -j "$jobs"
  fi
}

for preset in dev asan tsan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  run_ctest "$preset"
done
