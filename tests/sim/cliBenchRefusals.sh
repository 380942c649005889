#!/bin/bash
# A bench path that is not a bench is refused by both programs, and nothing there is renamed,
# moved or created: a CSV, a damaged bench, a folder (bench tool), a dangling link, a missing folder.
# usage: cliBenchRefusals.sh GAUGE_SIM CLI WORKDIR
# VORLANE_PROGRAMS_OS=windows (a cross-build's programs under wine) leaves out the dangling link.
set -u
sim=$1; cli=$2; work=$3
rm -rf "$work"; mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
# The Windows programs' known folders (a cross-build runs them under wine): below the same home.
export VORLANE_USER_FOLDERS="$work/home"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fails=0

check() {  # NAME PATH EXPECTED_CONTENT(or -) COMMAND...
  local name=$1 path=$2 content=$3; shift 3
  local err
  err=$("$@" 2>&1 >/dev/null); local rc=$?
  if [ $rc -eq 0 ]; then echo "FAIL $name: exit 0"; fails=$((fails+1)); fi
  if [ "$(printf '%s\n' "$err" | grep -c .)" -ne 1 ]; then echo "FAIL $name: not one line: $err"; fails=$((fails+1)); fi
  if ls "$work"/*.bad >/dev/null 2>&1; then echo "FAIL $name: a .bad file appeared"; fails=$((fails+1)); fi
  if [ "$content" != "-" ] && [ "$(cat "$path")" != "$content" ]; then echo "FAIL $name: $path changed"; fails=$((fails+1)); fi
  if [ -e "$work/missing" ]; then echo "FAIL $name: the missing folder was created"; fails=$((fails+1)); fi
  if [ -e "$work/nowhere" ]; then echo "FAIL $name: the link's target was created"; fails=$((fails+1)); fi
}

csv="Time;P;T
0;1.0;20.0"
paths="data.csv damaged.json dangling missing/bench.json"
if [ "${VORLANE_PROGRAMS_OS:-}" = windows ]; then
  # wine lists no POSIX link that points nowhere and opens its target for writing (a Windows link
  # is a reparse point, which the programs see as a link), and wine 8 makes no Windows links.
  echo "SKIP the dangling link on Windows: a POSIX link is invisible to a program under wine"
  paths="data.csv damaged.json missing/bench.json"
fi
for tool in sim cli; do
  printf '%s\n' "$csv" > "$work/data.csv"
  printf '{"format":1,"generator":1,"devices":[{"kind":"toaster"}]}\n' > "$work/damaged.json"
  ln -sfn "$work/nowhere" "$work/dangling"
  for p in $paths; do
    content=-
    case $p in data.csv) content=$csv ;; damaged.json) content='{"format":1,"generator":1,"devices":[{"kind":"toaster"}]}' ;; esac
    if [ $tool = sim ]; then
      check "sim:$p" "$work/$p" "$content" "$sim" --bench="$work/$p" list
    else
      check "cli:$p" "$work/$p" "$content" "$cli" status --virtual="$work/$p"
    fi
  done
done
# The bench tool does not take a folder for its bench file.
mkdir -p "$work/folder"
check "sim:folder" "$work/folder" - "$sim" --bench="$work/folder" list
[ -z "$(ls -A "$work/folder")" ] || { echo "FAIL sim:folder: something was created inside"; fails=$((fails+1)); }
# A damaged bench names its path and the reset command.
"$sim" --bench="$work/damaged.json" list 2>&1 | grep -q "vorlane-gauge-sim --bench=$work/damaged.json reset" \
  || { echo "FAIL the damaged-bench message lacks the reset hint"; fails=$((fails+1)); }
# The default bench is still created in the application-data folder when absent, and a new file
# in an existing folder becomes a bench.
"$sim" list >/dev/null 2>&1 || { echo "FAIL the default bench was not created"; fails=$((fails+1)); }
"$sim" reset >/dev/null 2>&1 || { echo "FAIL the default bench could not be reset"; fails=$((fails+1)); }
# Local application data: $XDG_DATA_HOME on Linux, AppData/Local under VORLANE_USER_FOLDERS on Windows.
[ -f "$XDG_DATA_HOME/Vorlane/VirtualBench.json" ] || [ -f "$VORLANE_USER_FOLDERS/AppData/Local/Vorlane/VirtualBench.json" ] \
  || { echo "FAIL no default bench file"; fails=$((fails+1)); }
"$cli" status --virtual="$work/new.json" >/dev/null 2>&1 || { echo "FAIL a new bench file was refused"; fails=$((fails+1)); }
[ $fails -eq 0 ] && echo "all refusals hold"
exit $((fails > 0))
