#!/usr/bin/env bash
# Configures (once) and builds a preset: scripts/build.sh [release|debug|asan|fuzz|bench|windows] [targets...]
# windows cross-builds with mingw-w64; its Qt, libusb and GoogleTest come from
# scripts/windows/build-deps.sh (built once into a cache, then reused).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"; shift || true
if [ "$preset" = windows ]; then
  bash scripts/windows/build-deps.sh
  VORLANE_WIN_PREFIX=$(bash scripts/windows/build-deps.sh --print-prefix)
  export VORLANE_WIN_PREFIX
  # A tree configured against another dependency prefix (new versions) is configured again.
  if [ -f build/windows/CMakeCache.txt ] && ! grep -qxF "VORLANE_WIN_PREFIX:UNINITIALIZED=$VORLANE_WIN_PREFIX" build/windows/CMakeCache.txt; then
    rm -f build/windows/build.ninja
  fi
fi
if [ ! -f "build/$preset/build.ninja" ]; then
  cmake --preset "$preset" >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build "build/$preset" --target "$@"
else
  cmake --build "build/$preset"
fi
