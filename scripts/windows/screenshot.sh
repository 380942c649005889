#!/usr/bin/env bash
# The Windows program's main window on the virtual bench, as the operator sees it: the Windows
# build's screens tool runs under wine with the normal graphics driver on Xvfb (a real X server)
# and saves main_window_gauges_windows.png into OUT (default build/windows/screens).
#   bash scripts/windows/screenshot.sh [OUT]
# Needs the windows tree built (scripts/build.sh windows). Fails when the screen cannot be made.
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=$(realpath -m "${VORLANE_WIN_TREE:-build/windows}")
out=$(realpath -m "${1:-$tree/screens}")
screens=$tree/tools/vorlane-screens/vorlane-screens.exe
[ -x "$tree/wine-run" ] && [ -f "$screens" ] || { echo "screenshot: build the windows tree first (bash scripts/build.sh windows)" >&2; exit 1; }

work=$out/windows-store
rm -rf "$work"
mkdir -p "$work" "$out"
# The tour's own folders: the operator's settings neither leak in nor change.
export VORLANE_ROOT=$work/program VORLANE_USER_FOLDERS=$work/user VORLANE_NO_MODAL_BOXES=1
"$tree/run/vorlane-gauge-sim" --bench="$work/bench.json" reset >/dev/null
unset QT_QPA_PLATFORM
VORLANE_WINE_GRAPHICS=x11 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$tree/wine-run" "$screens" --out="$work/shots" --virtual="$work/bench.json" --only='^main_window_gauges$' \
  >"$work/screens.log" 2>&1 || { tail -n 20 "$work/screens.log" >&2; echo "screenshot: the screen could not be made" >&2; exit 1; }
mv "$work/shots/main_window_gauges.png" "$out/main_window_gauges_windows.png"
echo "screenshot: $out/main_window_gauges_windows.png"
