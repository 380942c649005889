#!/usr/bin/env bash
# The test command: installs what is missing, builds and runs every test through CTest:
#   1. the release build with all unit, widget and end-to-end tests;
#   2. the same tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the libFuzzer targets, each for a short run over its seed corpus (clang);
#   4. the Windows program: cross-built with mingw-w64 (its Qt, libusb and GoogleTest built once
#      from Debian's sources into a cache), every test under wine, the installer made, installed
#      silently and run, and the main window's screen taken under Xvfb.
# Set VORLANE_QUICK=1 to run only step 1, VORLANE_NO_WINDOWS=1 to leave out step 4.
# Ends with one line "tests: N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
jobs=$(nproc)
start=$SECONDS
passed=0
failed=0

step() { echo; echo "=== $* ($(( SECONDS - start ))s)"; }

# run_ctest PRESET [ctest args]: runs one preset's tests and adds up its counts.
run_ctest() {
  local preset=$1; shift
  local log; log=$(mktemp)
  local rc=0
  # Under pipefail the pipe's status is ctest's when it fails (tee does not).
  ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$log" || rc=$?
  local line; line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local total nfail
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    nfail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$(( passed + total - nfail ))
    failed=$(( failed + nfail ))
  fi
  rm -f "$log"
  return $rc
}

# finish [RC]: the counts, then the exit with RC (default: the status the script ends with).
finish() {
  local rc=${1:-$?}
  echo
  echo "tests: $passed passed, $failed failed"
  exit $rc
}
trap finish EXIT

step "release build and tests"
bash scripts/build.sh release
run_ctest release --timeout 600

if [ "${VORLANE_QUICK:-0}" != "1" ]; then
  step "ASan/UBSan build and tests"
  bash scripts/build.sh asan
  run_ctest asan --timeout 900

  step "fuzz targets"
  bash scripts/build.sh fuzz fuzz_all
  run_ctest fuzz --timeout 900 --no-tests=ignore
fi

if [ "${VORLANE_QUICK:-0}" = "1" ] || [ "${VORLANE_NO_WINDOWS:-0}" = "1" ]; then
  step "Windows stage skipped (VORLANE_QUICK or VORLANE_NO_WINDOWS is set)"
else
  step "Windows: dependencies (cached after the first run), cross-build"
  bash scripts/build.sh windows
  # wine's server stays up for the stage (a start then costs a fraction of a second) and ends with it.
  # Never fails: it runs in the exit trap, where a failure would skip the counts and change the code.
  stop_wine() {
    local p
    for p in build/windows/wine/prefix-*/; do
      if [ -d "$p" ]; then WINEPREFIX=${p%/} wineserver -k 2>/dev/null || true; fi
    done
    return 0
  }
  trap 'rc=$?; stop_wine; finish "$rc"' EXIT
  step "Windows: every test under wine"
  run_ctest windows --timeout 600
  step "Windows: the installer, installed silently and run"
  bash scripts/windows/package.sh
  # The test command has everything the installer test needs, so its skip (77) counts as a failure.
  win_rc=0
  bash scripts/windows/test-installer.sh || win_rc=$?
  if [ $win_rc -eq 0 ]; then passed=$(( passed + 1 )); else failed=$(( failed + 1 )); exit 1; fi
  step "Windows: the main window on the bench, under Xvfb"
  bash scripts/windows/screenshot.sh
fi
step "all tests passed"
