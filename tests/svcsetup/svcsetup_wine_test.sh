#!/usr/bin/env bash
# Cross-builds svcsetup.exe and a small test service with mingw-w64 and runs them under wine in a
# private prefix: install, start, stop and remove of real services, and the shell value set and
# restored, each checked from outside the tool (sc query, reg query, the prefix's files).
# Usage: svcsetup_wine_test.sh SOURCE_DIR WORK_DIR. Exit 77 = skipped (the reason is printed).
set -u
SRC=$1
WORK=$2
started=$SECONDS

skip() { echo "SKIP: $*"; exit 77; }

CXX=""
for c in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  if command -v "$c" >/dev/null 2>&1; then CXX=$c; break; fi
done
[ -n "$CXX" ] || skip "no mingw-w64 C++ compiler (g++-mingw-w64-x86-64-posix; scripts/install-deps.sh --test)"
command -v wine >/dev/null 2>&1 || skip "wine is not installed (scripts/install-deps.sh --test)"
command -v wineserver >/dev/null 2>&1 || skip "wineserver is not installed"

mkdir -p "$WORK"
BIN=$WORK/bin
mkdir -p "$BIN"

# build OUT SOURCES...: rebuilt only when a source is newer than the program.
build() {
  local out=$1; shift
  local stale=0 s
  [ -f "$out" ] || stale=1
  for s in "$@"; do [ "$s" -nt "$out" ] && stale=1; done
  [ $stale -eq 1 ] || return 0
  timeout 300 "$CXX" -std=c++20 -O2 -Wall -Wextra -Wno-unused-parameter -static -static-libgcc \
    -static-libstdc++ -I"$SRC/src/svcsetup" "$@" -ladvapi32 -o "$out"
}
S=$SRC/src/svcsetup
build "$BIN/svcsetup.exe" "$S/svcsetup.cpp" "$S/unitSvcSetup_Core.cpp" "$S/unitSvcSetup_Win32.cpp" \
  || { echo "FAIL: cross build of svcsetup.exe"; exit 1; }
build "$BIN/svcTestService.exe" "$SRC/tests/svcsetup/svcTestService.cpp" \
  || { echo "FAIL: cross build of svcTestService.exe"; exit 1; }
echo "cross build done ($(( SECONDS - started ))s)"

# A private, headless wine: no display, no debug chatter, no Mono/Gecko installer prompts.
# Its own HOME too: wine links the user's folders in the prefix to it, and CI may have none.
mkdir -p "$WORK/home"
export HOME=$WORK/home
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all DISPLAY= WAYLAND_DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
hold_pid=""
cleanup() {
  [ -n "$hold_pid" ] && kill "$hold_pid" 2>/dev/null
  timeout 30 wineserver -k >/dev/null 2>&1
  timeout 30 wineserver -w >/dev/null 2>&1
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/.svcsetup-ready" ]; then
  rm -rf "$WINEPREFIX"
  timeout 240 wine wineboot -i >"$WORK/wineboot.log" 2>&1
  boot_rc=$?
  timeout 60 wineserver -w  # the registry files are written when the session ends
  if [ $boot_rc -ne 0 ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    tail -n 5 "$WORK/wineboot.log"
    skip "wine cannot set up a 64-bit prefix on this machine (wineboot exit $boot_rc)"
  fi
  touch "$WINEPREFIX/.svcsetup-ready"
  echo "wine prefix created ($(( SECONDS - started ))s)"
fi

DIR_WIN='C:\Program Files\Vorlane Svc Test'
DIR=$WINEPREFIX/drive_c/Program\ Files/Vorlane\ Svc\ Test
TOOL="$DIR_WIN\\svcsetup.exe"
rm -rf "$DIR" "$WINEPREFIX/drive_c/firebird.msg"
mkdir -p "$DIR/Server/bin" "$DIR/Service"
cp "$BIN/svcsetup.exe" "$DIR/"
echo "message file" >"$DIR/Server/firebird.msg"
cp "$BIN/svcTestService.exe" "$WINEPREFIX/drive_c/svcTestService.exe"

# Keeps wine's session up: when its last program ends, wine ends the service manager too, and the
# next command would boot the session again and auto-start the services it finds.
wine 'C:\svcTestService.exe' --hold 600 >/dev/null 2>&1 &
hold_pid=$!

failures=0
check() {  # check DESCRIPTION COMMAND...: counts a failure when the command fails
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
OUT=""
RC=0
tool() {  # tool ARGS...: runs svcsetup, keeps its output (without CRs) and exit code
  OUT=$(timeout 120 wine "$TOOL" "$@" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}")
  RC=$?
  printf '  $ svcsetup %s -> %s\n' "$*" "$RC"
  printf '%s\n' "$OUT" | sed 's/^/    /'
}
has() { grep -qF -- "$1" <<<"$OUT"; }
is_output() { [ "$OUT" = "$1" ]; }
rc_is() { [ "$RC" -eq "$1" ]; }
state_of() { timeout 60 wine sc query "$1" 2>/dev/null | tr -d '\r' | sed -n 's/.*STATE *: *[0-9]* *//p'; }
# wait_state SERVICE STATE: the manager may still be settling; wait up to 10 s.
wait_state() {
  local i
  for i in $(seq 50); do [ "$(state_of "$1")" = "$2" ] && return 0; sleep 0.2; done
  echo "    $1 is '$(state_of "$1")', not '$2'"; return 1
}
absent() { ! timeout 60 wine reg query "HKLM\\System\\CurrentControlSet\\Services\\$1" >/dev/null 2>&1; }
reg_value() {  # reg_value KEY NAME: the data of a REG_SZ/REG_EXPAND_SZ/REG_DWORD value
  timeout 60 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' \
    | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
SVCKEY='HKLM\System\CurrentControlSet\Services'
WINLOGON='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon'

# Leftovers of an interrupted run.
timeout 60 wine sc delete QRNS >/dev/null 2>&1
timeout 60 wine sc delete QRNSserver >/dev/null 2>&1
timeout 60 wine reg add "$WINLOGON" /v Shell /t REG_SZ /d explorer.exe /f >/dev/null 2>&1

tool
check "no parameters: usage, exit 1" rc_is 1
check "usage names the tool" has "  svcsetup <db|service|all>|<shell> <install|remove|start|stop>"

tool all Launch
check "unknown action: usage, exit 1" rc_is 1
check "unknown action: usage text" has "Usage:"

tool Everything start
check "unknown target: exit 0" rc_is 0
check "unknown target: no output" is_output ""

tool db install
check "server missing: exit 1" rc_is 1
check "server missing: error names the file" \
  has "Error: Executable file not found: $DIR_WIN\\Server\\bin\\fbserver.exe"
check "server missing: halt" has "halt"
check "server missing: firebird.conf written" \
  grep -qF "RootDirectory     = $DIR_WIN\\Server\\" "$DIR/Server/firebird.conf"
check "server missing: aliases.conf written" \
  grep -qF "FB_QRNS=$DIR_WIN\\Data\\qrnsdata.fdb" "$DIR/Server/aliases.conf"
check "server missing: message file copied to the drive root" \
  cmp -s "$DIR/Server/firebird.msg" "$WINEPREFIX/drive_c/firebird.msg"
check "server missing: no service registered" absent QRNSserver

cp "$BIN/svcTestService.exe" "$DIR/Server/bin/fbserver.exe"
cp "$BIN/svcTestService.exe" "$DIR/Service/QRNSservice.exe"

tool All INSTALL
check "install: exit 0" rc_is 0
check "install: two OK lines, server first" is_output \
  "$(printf '%s\n%s' 'Install service "QRNS Database Server" OK' 'Install service "QRNSservice" OK')"
check "install: server command line quoted" [ "$(reg_value "$SVCKEY\\QRNSserver" ImagePath)" = \
  "\"$DIR_WIN\\Server\\bin\\fbserver.exe\" " ]
check "install: companion command line quoted" [ "$(reg_value "$SVCKEY\\QRNS" ImagePath)" = \
  "\"$DIR_WIN\\Service\\QRNSservice.exe\" " ]
check "install: display name" [ "$(reg_value "$SVCKEY\\QRNS" DisplayName)" = "QRNSservice" ]
check "install: automatic start" [ "$(reg_value "$SVCKEY\\QRNS" Start)" = "0x2" ]
check "install: own process, not interactive" [ "$(reg_value "$SVCKEY\\QRNS" Type)" = "0x10" ]
check "install: server registered stopped" wait_state QRNSserver STOPPED
check "install: shell untouched" [ "$(reg_value "$WINLOGON" Shell)" = "explorer.exe" ]

tool all install
check "install again: exit 1" rc_is 1
check "install again: create fails and halts" has "Error: Cannot create service "
check "install again: halt" has "halt"

tool ALL START
check "start: exit 0" rc_is 0
check "start: server running" wait_state QRNSserver RUNNING
check "start: companion running" wait_state QRNS RUNNING
check "start: server process ran as QRNSserver" [ -f "$DIR/Server/bin/QRNSserver.ran" ]
check "start: companion process ran as QRNS" [ -f "$DIR/Service/QRNS.ran" ]

tool all start
check "start when running: exit 0" rc_is 0
check "start when running: benign" has 'Start service "QRNSservice" OK (already running)'

tool all stop
check "stop: exit 0" rc_is 0
check "stop: companion first" is_output \
  "$(printf '%s\n%s' 'Stop service "QRNSservice" OK' 'Stop service "QRNS Database Server" OK')"
check "stop: server stopped" wait_state QRNSserver STOPPED
check "stop: companion stopped" wait_state QRNS STOPPED

tool all stop
check "stop when stopped: exit 0" rc_is 0
check "stop when stopped: benign" has 'Stop service "QRNS Database Server" OK (not running)'

# A real start failure: the program is gone.
mv "$DIR/Service/QRNSservice.exe" "$DIR/Service/QRNSservice.exe.away"
tool service start
check "start without its program: exit 2" rc_is 2
check "start without its program: names the step" has 'Start service "QRNSservice" Error: Cannot start service '
check "start without its program: still stopped" wait_state QRNS STOPPED
mv "$DIR/Service/QRNSservice.exe.away" "$DIR/Service/QRNSservice.exe"

tool service start
check "companion alone started" wait_state QRNS RUNNING

tool all remove
check "remove: exit 0" rc_is 0
check "remove: the running companion is stopped" has 'Stop service "QRNSservice" OK'
check "remove: companion removed first" has \
  "$(printf '%s\n%s' 'Remove service "QRNSservice" OK' 'Remove service "QRNS Database Server" OK')"
check "remove: companion gone" absent QRNS
check "remove: server gone" absent QRNSserver

tool all remove
check "remove when absent: exit 2" rc_is 2
check "remove when absent: names the step" has 'Remove service "QRNSservice" Error: Cannot open service '

tool shell install
check "shell install: exit 0" rc_is 0
check "shell install: value set, program quoted" \
  [ "$(reg_value "$WINLOGON" Shell)" = "\"$DIR_WIN\\QRNS.exe\" SHELL_MODE" ]

tool Shell Start
check "shell start: exit 0, nothing done" rc_is 0
check "shell start: value kept" [ "$(reg_value "$WINLOGON" Shell)" = "\"$DIR_WIN\\QRNS.exe\" SHELL_MODE" ]

tool SHELL remove
check "shell remove: exit 0" rc_is 0
check "shell remove: Explorer restored" [ "$(reg_value "$WINLOGON" Shell)" = "Explorer.exe" ]

echo "svcsetup under wine: $failures failed checks ($(( SECONDS - started ))s)"
[ "$failures" -eq 0 ]
