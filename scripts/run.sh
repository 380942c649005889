#!/usr/bin/env bash
# The run command: installs what is missing, builds the release programs and runs the main job.
# With a display it starts Vorlane - on the built-in virtual gauge bench when no real gauge (or
# repeater) is attached; without a display it runs the headless demo road on the bench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only the programs the main job runs; the test command builds the rest (the tests take most of a
# full build).
bash scripts/build.sh release Vorlane vorlane-cli vorlane-gauge-sim
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  args=("$@")
  if [[ " $* " != *" --virtual"* ]] &&
     build/release/tools/vorlane-cli/vorlane-cli usb list | grep -qx 'No points'; then
    echo "run: no gauge attached - Vorlane starts on the virtual gauge bench"
    args+=(--virtual)
  fi
  exec build/release/src/app/Vorlane "${args[@]}"
fi
exec bash scripts/demo.sh
