#!/usr/bin/env bash
# Builds what the Windows program links against, from Debian's own source packages, with mingw-w64:
#   Qt 6 (qtbase shared and release, only the parts Vorlane uses; qtserialport), libusb-1.0 with its
#   WinUSB backend, libxlsxwriter (the Excel export), and GoogleTest from the source Debian ships in
#   /usr/src/googletest.
# The result is one install prefix in a cache outside the repository:
#   ${VORLANE_WIN_CACHE:-/var/cache/vorlane-win}/<versions>/prefix
# named by the versions of the host packages it matches (the host Qt tools must be the same Qt) and
# of this recipe. When that prefix is complete the script does nothing. libxlsxwriter is a layer of
# its own in the same prefix, with its own mark, so adding or updating it never rebuilds Qt. The source packages are
# fetched from the Debian archive with a private apt configuration, so the machine's own apt set-up
# is left untouched; nothing is downloaded from anywhere else.
#
# Usage: scripts/windows/build-deps.sh [--print-prefix]
#   --print-prefix  only prints the prefix the current versions use (whether built or not)
# Environment: VORLANE_WIN_CACHE (cache root), VORLANE_DEBIAN_MIRROR (archive URI, default
# http://deb.debian.org/debian), VORLANE_JOBS (parallel jobs, default nproc).
set -euo pipefail

RECIPE=1   # raise when the way the dependencies are built changes: the cache is then rebuilt
HERE=$(cd "$(dirname "$0")" && pwd)
TOP=$(cd "$HERE/../.." && pwd)
TOOLCHAIN=$TOP/cmake/toolchains/mingw-w64-x86_64.cmake
ROOT=${VORLANE_WIN_CACHE:-/var/cache/vorlane-win}
MIRROR=${VORLANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
JOBS=${VORLANE_JOBS:-$(nproc)}
MINGW=x86_64-w64-mingw32

say() { echo "build-deps: $*"; }
die() { echo "build-deps: $*" >&2; exit 1; }

pkgver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
QT_VER=$(pkgver qt6-base-dev)
SP_VER=$(pkgver qt6-serialport-dev)
USB_VER=$(pkgver libusb-1.0-0-dev)
GT_VER=$(pkgver googletest)
[ -n "$GT_VER" ] || GT_VER=$(pkgver libgtest-dev)
CC_VER=$(pkgver g++-mingw-w64-x86-64-posix)
XLSX_VER=$(pkgver libxlsxwriter-dev)
for v in QT_VER SP_VER USB_VER GT_VER CC_VER XLSX_VER; do
  [ -n "${!v}" ] || die "a host package is missing ($v); run scripts/install-deps.sh --test first"
done
# Debian versions carry an epoch ("2:1.0.26-1"): the colon is kept out of the folder name.
KEY=$(printf 'qt%s_sp%s_usb%s_gt%s_mingw%s_r%s' "$QT_VER" "$SP_VER" "${USB_VER#*:}" "$GT_VER" "$CC_VER" "$RECIPE" | tr ':~' '__')
CACHE=$ROOT/$KEY
PREFIX=$CACHE/prefix
if [ "${1:-}" = "--print-prefix" ]; then echo "$PREFIX"; exit 0; fi

XLSX_MARK="$CACHE/complete-xlsxwriter"
XLSX_WANT="libxlsxwriter $XLSX_VER recipe 1"
layers_done() { [ -f "$CACHE/complete" ] && [ "$(cat "$XLSX_MARK" 2>/dev/null)" = "$XLSX_WANT" ]; }
if layers_done; then
  say "cached: $PREFIX"
  exit 0
fi

mkdir -p "$ROOT"
exec 9>"$ROOT/.lock"
flock 9   # a second run waits for the first, then finds the cache complete
if layers_done; then say "cached: $PREFIX"; exit 0; fi

for tool in $MINGW-g++-posix $MINGW-gcc-posix cmake ninja dpkg-source /usr/lib/qt6/libexec/moc; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is missing; run scripts/install-deps.sh --test first"
done
[ -f /usr/$MINGW/lib/libz.a ] || die "zlib for mingw is missing (libz-mingw-w64-dev)"

started=$SECONDS
# --- Debian source packages, through a private apt configuration ------------------------------
APT=$CACHE/apt
prepare_apt() {
mkdir -p "$CACHE/src" "$APT/sources" "$APT/lists/partial" "$APT/cache/archives/partial"
SEC=${MIRROR%/debian}/debian-security
[ "$SEC" != "$MIRROR" ] || SEC=http://deb.debian.org/debian-security
cat >"$APT/sources/vorlane-src.sources" <<SRC
Types: deb-src
URIs: $MIRROR
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $SEC
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
apt_private() {
  apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT/sources" \
    -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" -o APT::Sandbox::User=root "$@"
}
say "fetching the source packages from $MIRROR"
apt_private update >"$CACHE/apt.log" 2>&1 || { tail -n 20 "$CACHE/apt.log"; die "apt-get update of the source index failed"; }
}

# fetch SOURCE VERSION DIR: the version the host has, or the archive's newest of that package
fetch() {
  local src=$1 ver=$2 dir=$3
  (
    cd "$CACHE/src"
    if ! apt_private source --download-only "$src=$ver" >>"$CACHE/apt.log" 2>&1; then
      say "$src $ver is no longer in the archive; taking its newest version"
      apt_private source --download-only "$src" >>"$CACHE/apt.log" 2>&1 || { tail -n 20 "$CACHE/apt.log"; exit 1; }
    fi
    local dsc; dsc=$(ls -t "${src}"_*.dsc | head -n 1)
    dpkg-source --no-check -x "$dsc" "$dir" >>"$CACHE/apt.log" 2>&1
  ) || die "could not fetch or unpack $src"
}
if [ ! -f "$CACHE/complete" ]; then
rm -rf "$CACHE"
mkdir -p "$PREFIX"
say "building into $CACHE with $JOBS jobs"
prepare_apt
fetch qt6-base "$QT_VER" qtbase
fetch qt6-serialport "$SP_VER" qtserialport
fetch libusb-1.0 "$USB_VER" libusb
say "sources ready ($(( SECONDS - started ))s)"

# --- qtbase: shared, release, what Vorlane uses ----------------------------------------------
# No wintab in Debian's +dfsg tarball (tablet events off); direct2d stays on, PrintSupport needs it.
mkdir -p "$CACHE/build/qtbase"
(
  cd "$CACHE/build/qtbase"
  "$CACHE/src/qtbase/configure" -xplatform win32-g++ -qt-host-path /usr -prefix "$PREFIX" \
    -release -shared -nomake examples -nomake tests -no-opengl -no-dbus -no-icu \
    -no-feature-sql -no-feature-testlib -no-feature-concurrent -no-feature-xml -no-feature-vulkan \
    -no-feature-direct2d1_1 -no-feature-tabletevent \
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz -qt-doubleconversion \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$CACHE/qtbase-configure.log" 2>&1 \
    || { tail -n 40 "$CACHE/qtbase-configure.log"; exit 1; }
  say "qtbase configured ($(( SECONDS - started ))s); building"
  cmake --build . --parallel "$JOBS" >"$CACHE/qtbase-build.log" 2>&1 || { tail -n 40 "$CACHE/qtbase-build.log"; exit 1; }
  cmake --install . >"$CACHE/qtbase-install.log" 2>&1 || { tail -n 20 "$CACHE/qtbase-install.log"; exit 1; }
) || die "qtbase failed (logs in $CACHE)"
say "qtbase installed ($(( SECONDS - started ))s)"

# --- qtserialport, against the Qt just installed -------------------------------------------------
mkdir -p "$CACHE/build/qtserialport"
(
  cd "$CACHE/build/qtserialport"
  "$PREFIX/bin/qt-configure-module" "$CACHE/src/qtserialport" >"$CACHE/qtserialport.log" 2>&1 \
    && cmake --build . --parallel "$JOBS" >>"$CACHE/qtserialport.log" 2>&1 \
    && cmake --install . >>"$CACHE/qtserialport.log" 2>&1
) || { tail -n 30 "$CACHE/qtserialport.log"; die "qtserialport failed"; }
say "qtserialport installed ($(( SECONDS - started ))s)"

# --- libusb-1.0 with the WinUSB backend -----------------------------------------------------------
(
  cd "$CACHE/src/libusb"
  [ -x configure ] || autoreconf -fi >"$CACHE/libusb.log" 2>&1
  ./configure --host=$MINGW --prefix="$PREFIX" --disable-static --enable-shared \
      CC=$MINGW-gcc-posix >>"$CACHE/libusb.log" 2>&1 \
    && make -j"$JOBS" >>"$CACHE/libusb.log" 2>&1 && make install >>"$CACHE/libusb.log" 2>&1
) || { tail -n 30 "$CACHE/libusb.log"; die "libusb failed"; }
say "libusb installed ($(( SECONDS - started ))s)"

# --- GoogleTest, static, from Debian's source -------------------------------------------------------
(
  cmake -S /usr/src/googletest -B "$CACHE/build/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" -Dgtest_disable_pthreads=OFF \
      >"$CACHE/googletest.log" 2>&1 \
    && cmake --build "$CACHE/build/googletest" --parallel "$JOBS" >>"$CACHE/googletest.log" 2>&1 \
    && cmake --install "$CACHE/build/googletest" >>"$CACHE/googletest.log" 2>&1
) || { tail -n 30 "$CACHE/googletest.log"; die "googletest failed"; }
say "googletest installed ($(( SECONDS - started ))s)"

# The build trees and sources are not needed any more; the logs stay beside the prefix.
rm -rf "$CACHE/build" "$CACHE/src" "$APT"
printf 'qt6-base %s\nqt6-serialport %s\nlibusb-1.0 %s\ngoogletest %s\nmingw %s\nrecipe %s\n' \
  "$QT_VER" "$SP_VER" "$USB_VER" "$GT_VER" "$CC_VER" "$RECIPE" >"$CACHE/complete"
fi

# --- libxlsxwriter, shared, with its own minizip and MD5 (Debian's build uses the system's) ------
if [ "$(cat "$XLSX_MARK" 2>/dev/null)" != "$XLSX_WANT" ]; then
  rm -f "$XLSX_MARK"
  [ -d "$APT/lists" ] || prepare_apt
  fetch libxlsxwriter "${XLSX_VER%+b*}" libxlsxwriter  # a binary rebuild (+bN) has its source's version
  (
    cmake -S "$CACHE/src/libxlsxwriter" -B "$CACHE/build/libxlsxwriter" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=ON \
        -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=OFF >"$CACHE/libxlsxwriter.log" 2>&1 \
      && cmake --build "$CACHE/build/libxlsxwriter" --parallel "$JOBS" >>"$CACHE/libxlsxwriter.log" 2>&1 \
      && cmake --install "$CACHE/build/libxlsxwriter" >>"$CACHE/libxlsxwriter.log" 2>&1
  ) || { tail -n 30 "$CACHE/libxlsxwriter.log"; die "libxlsxwriter failed"; }
  rm -rf "$CACHE/build" "$CACHE/src" "$APT"
  echo "$XLSX_WANT" >"$XLSX_MARK"
  say "libxlsxwriter installed ($(( SECONDS - started ))s)"
fi
say "done in $(( SECONDS - started ))s: $PREFIX"
