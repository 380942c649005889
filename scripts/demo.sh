#!/usr/bin/env bash
# The headless demo: starts Vorlane off-screen through its whole start-up and quits, then shows
# what it left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release
export QT_QPA_PLATFORM=offscreen
echo "demo: starting Vorlane off-screen through its start-up"
"$bin/src/app/Vorlane" --quit-after-startup
echo "demo: Vorlane started and quit cleanly"
"$bin/tools/vorlane-cli/vorlane-cli" --version
