#!/usr/bin/env bash
# The test command: installs what is missing, builds and runs every test through CTest:
#   1. the release build with all unit, widget and end-to-end tests;
#   2. the same tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the libFuzzer targets, each for a short run over its seed corpus (clang).
# Set VORLANE_QUICK=1 to run only step 1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
start=$SECONDS

step() { echo; echo "=== $* ($(( SECONDS - start ))s)"; }

step "release build and tests"
bash scripts/build.sh release
ctest --preset release -j "$jobs" --timeout 600

if [ "${VORLANE_QUICK:-0}" != "1" ]; then
  step "ASan/UBSan build and tests"
  bash scripts/build.sh asan
  ctest --preset asan -j "$jobs" --timeout 900

  step "fuzz targets"
  bash scripts/build.sh fuzz fuzz_all
  ctest --preset fuzz -j "$jobs" --timeout 900 --no-tests=ignore
fi
step "all tests passed"
