#!/usr/bin/env bash
# The screens tour: every window in its states, as PNGs, for a look by eye.
#   bash scripts/screenshots.sh [OUT]      (default ./screenshots)
# Builds what it needs, fills a measurement store by the demo road on the virtual gauge bench, then
# runs vorlane-screens under Xvfb (a real X server) on that store and bench; it writes one PNG per
# screen and OUT/index.html listing them. Fails when a screen cannot be made. With a Windows build
# (build/windows) the Windows program's main window joins them (main_window_gauges_windows.png).
# VORLANE_BIN=<build tree> uses that tree's programs as they are (the test command does this).
# VORLANE_SCREENS_ONLY=REGEX makes only the screens whose names match.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshots}")"
if [ -z "${VORLANE_BIN:-}" ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh release Vorlane vorlane-cli vorlane-gauge-sim vorlane-screens
fi
bin="$(realpath -m "${VORLANE_BIN:-build/release}")"
screens="$bin/tools/vorlane-screens/vorlane-screens"

mkdir -p "$out"
rm -f "$out"/*.png "$out/index.html"
store="$out/store"
# The tour's own configuration and data folders, so the user's settings neither leak in nor change.
rm -rf "$store"
mkdir -p "$store/home"
export HOME="$store/home"
export XDG_CONFIG_HOME="$store/home/.config"
export XDG_DATA_HOME="$store/home/.local/share"
echo "screens: filling a measurement store by the demo road (log: $out/demo.log)"
if ! VORLANE_BIN="$bin" VORLANE_DEMO_OUT="$store" bash scripts/demo.sh >"$out/demo.log" 2>&1; then
  tail -n 20 "$out/demo.log" >&2
  echo "screens: the demo road failed" >&2
  exit 1
fi

export VORLANE_ROOT="$store/program"
export XDG_RUNTIME_DIR="$store/runtime"
export VORLANE_NO_MODAL_BOXES=1
unset QT_QPA_PLATFORM
# Under a sanitizer build the X11 platform libraries keep allocations to the end of the process;
# leaks are checked by the off-screen unit tests, not by the tour.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$screens" --out="$out" --virtual="$store/bench.json" ${VORLANE_SCREENS_ONLY:+"--only=$VORLANE_SCREENS_ONLY"}
# The Windows program's main window, when the Windows build is there (bash scripts/build.sh windows)
# and the tour makes every screen: the same window under wine, as an operator's workstation shows it.
wintree=$(realpath -m build/windows)
if [ -z "${VORLANE_SCREENS_ONLY:-}" ] && [ -f "$wintree/tools/vorlane-screens/vorlane-screens.exe" ] &&
   command -v wine >/dev/null 2>&1; then
  if bash scripts/windows/screenshot.sh "$out" >"$out/windows.log" 2>&1; then
    figure='<figure><img src="main_window_gauges_windows.png" alt="main_window_gauges_windows"><figcaption><b>main_window_gauges_windows</b>: The same main window of the Windows program (under wine)</figcaption></figure>'
    sed -i "s#</body></html>#${figure}\n</body></html>#" "$out/index.html"
  else
    tail -n 5 "$out/windows.log" >&2
    echo "screens: the Windows program's screen could not be made" >&2
    exit 1
  fi
fi
echo "screens: $out/index.html"
