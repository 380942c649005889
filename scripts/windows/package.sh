#!/usr/bin/env bash
# Makes the Windows installer out/Vorlane-Setup-<version>.exe with NSIS (Debian's makensis).
#   1. the windows tree (VORLANE_WIN_TREE, default build/windows): configured with the windows
#      preset when it is not yet (its dependencies through scripts/windows/build-deps.sh), then its
#      four programs built (nothing to do when they are up to date);
#   2. out/windows-stage/: the programs, the DLLs they and the Qt plugins import (Qt, libusb, the
#      mingw runtime; found by reading the imports, so nothing is forgotten and nothing extra
#      shipped), the Qt plugins in the folders Qt looks for beside the program (platforms/,
#      styles/, imageformats/, tls/) and a qt.conf that keeps Qt to that folder;
#   3. makensis on packaging/windows/vorlane.nsi, with the staged files listed one by one so the
#      uninstaller removes exactly them.
# The templates, icons and the Russian texts are compiled into the programs; the program loads no
# Qt translations, so none are shipped.
# Environment: VORLANE_WIN_TREE (the tree), VORLANE_PACKAGE_STRIP=0 (ship the binaries unstripped),
# VORLANE_NSIS_COMPRESSOR=zlib (an installer made in 4 s instead of 20 s, 40 % bigger; default lzma).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
TOP=$(cd "$HERE/../.." && pwd)
cd "$TOP"
MINGW=x86_64-w64-mingw32
CXX=$MINGW-g++-posix
tree=$(realpath -m "${VORLANE_WIN_TREE:-build/windows}")
out=$TOP/out
stage=$out/windows-stage
nsis=$out/windows-nsis
WINE_DLLS=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

say() { echo "package: $*"; }
die() { echo "package: $*" >&2; exit 1; }
started=$SECONDS

for tool in makensis $CXX $MINGW-objdump $MINGW-strip cmake; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (scripts/install-deps.sh --test installs it)"
done

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$tree/CMakeCache.txt" | head -n 1; }

# --- 1. the windows tree --------------------------------------------------------------------------
bash scripts/windows/build-deps.sh   # nothing to do when the dependency cache is complete
current=$(bash scripts/windows/build-deps.sh --print-prefix)
# A tree configured against other dependency versions is configured again (as scripts/build.sh does).
if [ -f "$tree/build.ninja" ] && [ "$(cache_value VORLANE_WIN_PREFIX)" != "$current" ]; then
  rm -f "$tree/build.ninja"
fi
if [ ! -f "$tree/build.ninja" ]; then
  export VORLANE_WIN_PREFIX=$current
  say "configuring $tree"
  if [ "$tree" = "$TOP/build/windows" ]; then
    cmake --preset windows >/dev/null
  else
    cmake --preset windows -B "$tree" >/dev/null
  fi
fi
say "building the programs in $tree"
mkdir -p "$out"
cmake --build "$tree" --target Vorlane vorlane-cli vorlane-gauge-sim svcsetup >"$out/windows-build.log" 2>&1 \
  || { tail -n 40 "$out/windows-build.log" >&2; die "the build failed (log: $out/windows-build.log)"; }
prefix=$(cache_value VORLANE_WIN_PREFIX)
[ -f "$prefix/bin/Qt6Core.dll" ] || die "the tree's Qt ($prefix) is missing; run scripts/windows/build-deps.sh"

version=$(cache_value CMAKE_PROJECT_VERSION)
if [ -z "$version" ]; then
  version=$(sed -n 's/^project(Vorlane VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt | head -n 1)
fi
[[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || die "no project version found (got '$version')"
version4=$version
while [[ $(tr -cd . <<<"$version4" | wc -c) -lt 3 ]]; do version4=$version4.0; done
publisher=$(cache_value VORLANE_VI_COMPANYNAME)

# --- 2. the stage ---------------------------------------------------------------------------------
rm -rf "$stage" "$nsis"
mkdir -p "$stage" "$nsis"
for exe in src/app/Vorlane.exe tools/vorlane-cli/vorlane-cli.exe \
           tools/vorlane-gauge-sim/vorlane-gauge-sim.exe src/svcsetup/svcsetup.exe; do
  [ -f "$tree/$exe" ] || die "$tree/$exe was not built"
  cp "$tree/$exe" "$stage/"
done
# Qt looks for its plugins in <plugin folder>/<kind>/ and always counts the program's own folder
# as a plugin folder: platforms/qwindows.dll beside Vorlane.exe and Qt6Core.dll. Without the
# platform plugin a Qt program stops at a message box that waits for ever. qoffscreen is the
# platform for runs without a display (checks, scripts).
plugins=(platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
         imageformats/qjpeg.dll imageformats/qgif.dll imageformats/qico.dll tls/qschannelbackend.dll)
for p in "${plugins[@]}"; do
  [ -f "$prefix/plugins/$p" ] || die "the Qt plugin $p is missing from $prefix/plugins"
  mkdir -p "$stage/$(dirname "$p")"
  cp "$prefix/plugins/$p" "$stage/$p"
done
# Qt's own texts in Russian (standard buttons, file and print dialogs): the program loads
# translations/qtbase_ru.qm from beside itself. The file is Debian's (qt6-translations-l10n), the
# same Qt version; it holds no code.
qm=/usr/share/qt6/translations/qtbase_ru.qm
[ -f "$qm" ] || die "$qm is missing (qt6-translations-l10n; scripts/install-deps.sh)"
mkdir -p "$stage/translations"
cp "$qm" "$stage/translations/"
# Relative paths in qt.conf are taken from its own folder: Qt's prefix and plugins are the
# program's folder, never a folder next to it (Qt would otherwise look in ..\plugins).
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\n' >"$stage/qt.conf"

# The DLLs every staged file imports, and theirs in turn: from the tree's Qt (Qt, libusb) or the
# mingw runtime; anything else must be a DLL of Windows itself.
imports() { $MINGW-objdump -p "$1" | awk '/DLL Name:/ { print $3 }'; }
find_dll() {
  local name=${1,,} f
  for f in "$prefix"/bin/*.dll; do
    [ "$(basename "${f,,}")" = "$name" ] && { echo "$f"; return 0; }
  done
  f=$($CXX -print-file-name="$1")
  [ "$f" != "$1" ] && [ -f "$f" ] && { realpath "$f"; return 0; }
  return 1
}
declare -A windows_dlls=()
if [ -d "$WINE_DLLS" ]; then
  for f in "$WINE_DLLS"/*; do windows_dlls[$(basename "${f,,}")]=1; done
fi
is_system_dll() {
  local name=${1,,}
  case $name in api-ms-win-*|ext-ms-win-*) return 0 ;; esac
  [ ${#windows_dlls[@]} -gt 0 ] || return 0   # no wine here to ask: trust the name
  [ -n "${windows_dlls[$name]:-}" ]
}
declare -A have=()
queue=()
while IFS= read -r f; do queue+=("$f"); have[$(basename "${f,,}")]=1; done \
  < <(find "$stage" -type f \( -name '*.exe' -o -name '*.dll' \))
runtime=()
while [ ${#queue[@]} -gt 0 ]; do
  f=${queue[0]}; queue=("${queue[@]:1}")
  while IFS= read -r dll; do
    key=${dll,,}
    [ -n "${have[$key]:-}" ] && continue
    if src=$(find_dll "$dll"); then
      cp "$src" "$stage/$(basename "$src")"
      have[$key]=1
      runtime+=("$(basename "$src")")
      queue+=("$stage/$(basename "$src")")
    elif is_system_dll "$dll"; then
      have[$key]=system
    else
      die "$(basename "$f") imports $dll, which is neither in $prefix/bin, the mingw runtime nor Windows"
    fi
  done < <(imports "$f")
done
for need in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll Qt6PrintSupport.dll Qt6SerialPort.dll \
            libusb-1.0.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll; do
  [ -f "$stage/$need" ] || die "$need did not reach the stage"
done
say "DLLs beside the programs: ${runtime[*]}"

if [ "${VORLANE_PACKAGE_STRIP:-1}" != 0 ]; then
  # Debug sections only make the installer bigger; Windows never reads them.
  find "$stage" -type f \( -name '*.exe' -o -name '*.dll' \) -exec $MINGW-strip --strip-unneeded {} +
fi

# --- 3. the installer -----------------------------------------------------------------------------
# Every staged file by name, for the installer and (in reverse, folders last) for the uninstaller.
winpath() { local p=$1; echo "${p//\//\\}"; }
# The program's folder first, then each sub-folder's files together.
staged_files() {
  (cd "$stage" && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort \
                && find . -mindepth 2 -type f -printf '%P\n' | LC_ALL=C sort)
}
{
  dir='<none>'
  while IFS= read -r rel; do
    d=$(dirname "$rel"); [ "$d" = . ] && d=
    if [ "$d" != "$dir" ]; then
      echo "SetOutPath \"\$INSTDIR${d:+\\$(winpath "$d")}\""; dir=$d
    fi
    echo "File \"$stage/$rel\""
  done < <(staged_files)
} >"$nsis/files.nsh"
{
  staged_files | while IFS= read -r rel; do
    echo "Delete \"\$INSTDIR\\$(winpath "$rel")\""
  done
  (cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r) | while IFS= read -r rel; do
    echo "RMDir \"\$INSTDIR\\$(winpath "$rel")\""
  done
} >"$nsis/unfiles.nsh"
size_kb=$(du -sk "$stage" | cut -f1)

installer=$out/Vorlane-Setup-$version.exe
defines=(-DVERSION="$version" -DVERSION4="$version4" -DFILES="$nsis/files.nsh" -DUNFILES="$nsis/unfiles.nsh"
         -DSIZE_KB="$size_kb" -DOUTFILE="$installer" -DCOMPRESSOR="${VORLANE_NSIS_COMPRESSOR:-lzma}")
[ -n "$publisher" ] && defines+=(-DPUBLISHER="$publisher")
say "makensis (version $version)"
makensis -V2 -WX "${defines[@]}" packaging/windows/vorlane.nsi >"$nsis/makensis.log" 2>&1 \
  || { tail -n 30 "$nsis/makensis.log" >&2; die "makensis failed (log: $nsis/makensis.log)"; }
say "$installer: $(( $(stat -c %s "$installer") / 1024 )) KiB, $(find "$stage" -type f | wc -l) files," \
    "$(( size_kb / 1024 )) MiB installed ($(( SECONDS - started ))s)"
