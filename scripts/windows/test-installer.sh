#!/usr/bin/env bash
# The Windows installer, installed and removed silently under wine in a wine prefix of its own, and
# checked from outside (the prefix's files and registry):
#   - the installer (/S) exits 0 and puts every staged file under C:\Program Files\Vorlane;
#   - the Start-menu entry and the Add/Remove Programs key (name, version, publisher when the
#     build has one, uninstaller, location) are there;
#   - from the installed folder, with no path to any other Qt: vorlane-cli.exe version answers
#     with the version; Vorlane.exe --virtual --quit-after-startup exits 0 on the offscreen
#     platform and on the Windows one (wine's null display), each loading its platform plugin
#     from the installed platforms\ folder; vorlane-gauge-sim.exe and svcsetup.exe start;
#   - installing again over the installation (an update) leaves it whole;
#   - the uninstaller (/S) removes the program folder, the Start-menu entry and the key.
# Usage: scripts/windows/test-installer.sh [INSTALLER]
#   default: out/Vorlane-Setup-<project version>.exe, made by scripts/windows/package.sh if missing.
# Exit: 0 passed, 1 failed, 77 skipped (makensis or wine missing; the reason is printed).
# The prefix (about 700 MB) is made afresh in out/installer-test/ and removed after a pass; after
# a failure it stays for a look (VORLANE_KEEP_INSTALLER_TEST=1 keeps it always).
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
TOP=$(cd "$HERE/../.." && pwd)
WINE=${VORLANE_WINE:-/usr/lib/wine/wine64}   # not the "wine" launcher: it warns about 32-bit wine
SERVER=${VORLANE_WINESERVER:-wineserver}

say() { echo "test-installer: $*"; }
skip() { say "SKIP: $*"; exit 77; }

command -v makensis >/dev/null 2>&1 || skip "makensis is missing (Debian package nsis)"
[ -x "$WINE" ] || skip "$WINE is missing (Debian packages wine, wine64)"
command -v "$SERVER" >/dev/null 2>&1 || skip "wineserver is missing (Debian packages wine, wine64)"

if [ $# -gt 0 ]; then
  installer=$(realpath -m "$1")
  version=$(basename "$installer" | sed -n 's/^Vorlane-Setup-\(.*\)\.exe$/\1/p')
  [ -f "$installer" ] || { say "FAIL: $installer does not exist"; exit 1; }
  [ -n "$version" ] || { say "FAIL: cannot read the version from the name $(basename "$installer")"; exit 1; }
else
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$TOP/${VORLANE_WIN_TREE:-build/windows}/CMakeCache.txt" 2>/dev/null)
  [ -n "$version" ] || version=$(sed -n 's/^project(Vorlane VERSION \([0-9][0-9.]*\).*/\1/p' "$TOP/CMakeLists.txt" | head -n 1)
  installer=$TOP/out/Vorlane-Setup-$version.exe
  if [ ! -f "$installer" ]; then
    say "no $installer yet: making it"
    bash "$HERE/package.sh" || { say "FAIL: scripts/windows/package.sh failed"; exit 1; }
  fi
fi
stage=$TOP/out/windows-stage
publisher=$(sed -n 's/^VORLANE_VI_COMPANYNAME:[A-Z]*=//p' "$TOP/${VORLANE_WIN_TREE:-build/windows}/CMakeCache.txt" 2>/dev/null)

work=$TOP/out/installer-test
started=$SECONDS
# A fresh prefix of our own, headless, with nothing of the caller's Qt or wine settings.
if [ -d "$work/prefix" ]; then WINEPREFIX=$work/prefix "$SERVER" -k >/dev/null 2>&1; fi
rm -rf "$work"
mkdir -p "$work/home" "$work/run" "$work/log"
export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"   # no Mono/Gecko, no desktop menus
export DISPLAY='' WAYLAND_DISPLAY=''
unset WINEPATH WINEARCH WINELOADER WINESERVER
for v in ${!QT_@} ${!WINEQT_@}; do unset "$v"; done
unset VORLANE_ROOT VORLANE_USER_FOLDERS VORLANE_NO_MODAL_BOXES
keep=${VORLANE_KEEP_INSTALLER_TEST:-0}
finish() {
  "$SERVER" -k >/dev/null 2>&1   # this prefix's server and whatever still runs in it
  if [ "$failed" -eq 0 ] && [ "$keep" != 1 ]; then rm -rf "$work"; fi
}
failed=0
trap finish EXIT

ok() { say "ok - $*"; }
bad() { say "FAIL - $*"; failed=$(( failed + 1 )); }
# win NAME SECONDS PROGRAM [ARGS...]: runs a Windows program with its output in log/NAME.out and
# log/NAME.err (files, never a pipe: wine's services inherit the output of the program that starts
# them and would hold a pipe open); the exit status is the program's (124: timed out).
win() {
  local name=$1 secs=$2; shift 2
  timeout -k 10 "$secs" "$WINE" "$@" </dev/null >"$work/log/$name.out" 2>"$work/log/$name.err"
  local rc=$?
  sed -i 's/\r$//' "$work/log/$name.out" "$work/log/$name.err"
  return $rc
}
show() { sed 's/^/    /' "$work/log/$1.out" "$work/log/$1.err" | tail -n "${2:-15}"; }
# Waits until every program of the prefix has ended and the server has written the registry.
settle() { timeout 60 "$SERVER" -w; }
# The Add/Remove Programs key as wine's system.reg names it (backslashes doubled), and its values.
UNINST='[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vorlane]'
uninstall_key_present() { grep -qF "$UNINST " "$WINEPREFIX/system.reg"; }
# reg_value NAME: the value NAME of that key, unescaped.
reg_value() {
  KEY="$UNINST " NAME="\"$1\"=" awk '
    index($0, ENVIRON["KEY"]) == 1 { inside = 1; next }
    inside && /^\[/ { exit }
    inside && index($0, ENVIRON["NAME"]) == 1 {
      v = substr($0, length(ENVIRON["NAME"]) + 1)
      if (v ~ /^"/) { v = substr(v, 2, length(v) - 2); gsub(/\\"/, "\"", v); gsub(/\\\\/, "\\", v) }
      print v; exit
    }' "$WINEPREFIX/system.reg"
}

# --- the prefix -----------------------------------------------------------------------------------
"$WINE" wineboot -i </dev/null >"$work/log/wineboot.log" 2>&1
"$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >>"$work/log/wineboot.log" 2>&1
"$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d false /f \
  </dev/null >>"$work/log/wineboot.log" 2>&1
"$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f \
  </dev/null >>"$work/log/wineboot.log" 2>&1
settle
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  bad "cannot make a wine prefix (log: $work/log/wineboot.log)"
  exit 1
fi
say "wine prefix ready ($(( SECONDS - started ))s)"

dir="$WINEPREFIX/drive_c/Program Files/Vorlane"
windir='C:\Program Files\Vorlane'
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vorlane.lnk"

# What the installer must put there: the stage when it is the stage's installer, else the essentials.
expected=(Vorlane.exe vorlane-cli.exe vorlane-gauge-sim.exe svcsetup.exe uninstall.exe qt.conf
          Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll Qt6PrintSupport.dll Qt6SerialPort.dll
          libusb-1.0.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
          platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
          imageformats/qjpeg.dll tls/qschannelbackend.dll translations/qtbase_ru.qm)
if [ "$installer" = "$TOP/out/Vorlane-Setup-$version.exe" ] && [ -d "$stage" ] && [ "$stage" -ot "$installer" ]; then
  mapfile -t expected < <(cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort; echo uninstall.exe)
fi
check_files() {
  local missing=() f
  for f in "${expected[@]}"; do [ -f "$dir/$f" ] || missing+=("$f"); done
  if [ ${#missing[@]} -eq 0 ]; then ok "$1: all ${#expected[@]} files under Program Files/Vorlane"
  else bad "$1: missing under $dir: ${missing[*]}"; fi
}

# --- install ----------------------------------------------------------------------------------------
t=$SECONDS
if win install 300 "$installer" /S; then ok "the installer ran silently ($(( SECONDS - t ))s)"
else bad "the installer exited $?"; show install; fi
settle
check_files "installed"
listing() { (cd "$dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort); }
listing >"$work/log/installed.txt"
if [ -f "$menu" ] && { strings -a "$menu"; strings -a -el "$menu"; } | grep -F 'Vorlane\Vorlane.exe' >/dev/null; then
  ok "Start-menu entry Vorlane.lnk starts Vorlane.exe"
else
  bad "no Start-menu entry $menu to Vorlane.exe"
fi
if uninstall_key_present; then
  check_value() {
    local got; got=$(reg_value "$1")
    if [ "$got" = "$2" ]; then ok "uninstall key $1 = $got"; else bad "uninstall key $1 is '$got', not '$2'"; fi
  }
  check_value DisplayName Vorlane
  check_value DisplayVersion "$version"
  check_value InstallLocation "$windir"
  check_value UninstallString "\"$windir\\uninstall.exe\""
  [ -z "$publisher" ] || check_value Publisher "$publisher"
else
  bad "no HKLM\\...\\Uninstall\\Vorlane key"
fi

# --- the installed programs -------------------------------------------------------------------------
# Only the installed folder: no WINEPATH, and the programs are started from that folder. The data
# go to a folder of the test's own, as they go to the local application data of a user who cannot
# write Program Files (wine's user is an administrator who could).
cd "$dir" || exit 1
export VORLANE_ROOT="Z:${work//\//\\}\\run"
win cli 60 "$windir\\vorlane-cli.exe" version
rc=$?
if [ $rc -eq 0 ] && grep -qE "^ProductVersion: +${version//./\\.}\$" "$work/log/cli.out"; then
  ok "vorlane-cli.exe version answers $version"
else
  bad "vorlane-cli.exe version (exit $rc) did not answer ProductVersion $version"; show cli
fi
# plugin_from NAME PLUGIN: the run loaded PLUGIN from the installed folder and no plugin from elsewhere.
plugin_from() {
  local log=$work/log/$1.err
  grep -qF "\"C:/Program Files/Vorlane/$2\" loaded library" "$log" \
    && ! grep 'loaded library' "$log" | grep -vF '"C:/Program Files/Vorlane/' >/dev/null
}
app() {
  local name=$1 platform=$2; shift 2
  local t=$SECONDS rc=0
  env WINEQT_DEBUG_PLUGINS=1 WINEQT_FORCE_STDERR_LOGGING=1 "$@" \
    timeout -k 10 60 "$WINE" "$windir\\Vorlane.exe" --virtual --quit-after-startup \
    </dev/null >"$work/log/$name.out" 2>"$work/log/$name.err" || rc=$?
  sed -i 's/\r$//' "$work/log/$name.out" "$work/log/$name.err"
  if [ $rc -ne 0 ]; then bad "Vorlane.exe on $platform exited $rc"; show "$name"
  elif ! plugin_from "$name" "platforms/$platform.dll"; then
    bad "Vorlane.exe on $platform did not take its plugins from the installed folder"
    grep -E 'loaded library|Could not|Cannot' "$work/log/$name.err" | sed 's/^/    /' | head -n 10
  else ok "Vorlane.exe --virtual --quit-after-startup exits 0 on $platform from the installed platforms\\ ($(( SECONDS - t ))s)"
  fi
}
app app-offscreen qoffscreen WINEQT_QPA_PLATFORM=offscreen
app app-windows qwindows VORLANE_NO_MODAL_BOXES=1
if win sim 60 "$windir\\vorlane-gauge-sim.exe" --bench="Z:${work//\//\\}\\run\\bench.json" list; then
  ok "vorlane-gauge-sim.exe list runs"
else
  bad "vorlane-gauge-sim.exe list exited $?"; show sim
fi
# svcsetup without a command prints its usage and exits 1; a DLL it cannot find would end it first.
win svcsetup 60 "$windir\\svcsetup.exe"
rc=$?
if [ $rc -eq 1 ] && grep -q '^Usage:' "$work/log/svcsetup.out" "$work/log/svcsetup.err"; then ok "svcsetup.exe starts"
else bad "svcsetup.exe exited $rc without its usage"; show svcsetup; fi
unset VORLANE_ROOT
cd "$work" || exit 1
extra=$(listing | comm -13 "$work/log/installed.txt" -)
if [ -z "$extra" ]; then ok "the programs wrote nothing into their installed folder"
else bad "the programs wrote into their installed folder: $(tr '\n' ' ' <<<"$extra")"; fi

# --- install again over it (an update) ------------------------------------------------------------
t=$SECONDS
if win reinstall 300 "$installer" /S; then ok "installing again over the installation ran silently ($(( SECONDS - t ))s)"
else bad "installing again exited $?"; show reinstall; fi
settle
check_files "installed again"

# --- uninstall ----------------------------------------------------------------------------------------
# The uninstaller copies itself out of the folder and runs from there: settle waits for that copy.
t=$SECONDS
if win uninstall 120 "$windir\\uninstall.exe" /S; then ok "the uninstaller ran silently"
else bad "the uninstaller exited $?"; show uninstall; fi
settle
if [ ! -e "$dir" ]; then ok "the uninstaller removed Program Files/Vorlane ($(( SECONDS - t ))s)"
else bad "Program Files/Vorlane is still there: $(cd "$dir" && find . -mindepth 1 -printf '%P ' | head -c 400)"; fi
if [ ! -e "$menu" ]; then ok "the Start-menu entry is gone"; else bad "the Start-menu entry is still there"; fi
if ! uninstall_key_present; then ok "the uninstall key is gone"; else bad "the uninstall key is still there"; fi

if [ "$failed" -eq 0 ]; then
  say "passed ($(( SECONDS - started ))s)"
  exit 0
fi
say "$failed checks failed ($(( SECONDS - started ))s); the prefix and logs stay in $work"
exit 1
