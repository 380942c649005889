#!/usr/bin/env bash
# The test command: installs what is missing, builds and runs every test through CTest:
#   1. the release build with all unit, widget and end-to-end tests;
#   2. the same tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the libFuzzer targets, each for a short run over its seed corpus (clang).
# Set VORLANE_QUICK=1 to run only step 1. Ends with one line "tests: N passed, N failed".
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
  ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$log" || rc=$?
  [ "${PIPESTATUS[0]}" -eq 0 ] || rc=1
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

finish() {
  local rc=$?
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
step "all tests passed"
