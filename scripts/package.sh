#!/usr/bin/env bash
# Builds the Debian package: out/vorlane_<version>_amd64.deb, made by CPack from the release build
# (its dependencies from the shared libraries the programs link). Install it with
#   apt install ./out/vorlane_<version>_amd64.deb
# The Windows installer is scripts/windows/package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
mkdir -p out
cpack --config build/release/CPackConfig.cmake -G DEB -B build/release/package
cp build/release/package/vorlane_*_amd64.deb out/
ls -1 out/vorlane_*_amd64.deb
