#!/usr/bin/env bash
# The run command: installs what is missing, builds a release and runs the main job.
# With a display it starts Vorlane; without one it runs the headless demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/src/app/Vorlane "$@"
fi
exec bash scripts/demo.sh
