#!/usr/bin/env bash
# Installs every Debian 12 package Vorlane needs to build, run and test.
# Idempotent: packages already present are left alone; `apt-get update` runs once, only when something is missing.
# With --test it also installs TEST_PACKAGES, which only the tests need (scripts/test.sh passes it).
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build g++ pkg-config
  # clang + libFuzzer runtime for the fuzz targets
  clang libclang-rt-14-dev
  # Qt 6 (Core, Gui, Widgets, Network, PrintSupport) and serial-port listing
  qt6-base-dev qt6-serialport-dev
  # USB, deflate, Excel workbooks
  libusb-1.0-0-dev zlib1g-dev libxlsxwriter-dev
  # a standard ModBus RTU master, to check the virtual gauge served on a pseudo-terminal
  libmodbus-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # GUI screenshots and the desktop program without a real display
  xvfb xauth
  # fonts so that off-screen text renders with Cyrillic glyphs
  fonts-dejavu-core
  # reports: Liberation Sans has Arial's metrics; embedded in every PDF report
  fonts-liberation
  # Qt's own texts (standard buttons, file and print dialogs) in Russian
  qt6-translations-l10n
  # the install step and the Debian package: man pages from the programs' --help, the package's
  # dependencies from its shared libraries (dpkg-shlibdeps, which needs `file`)
  help2man dpkg-dev file
)

# Needed by tests only.
TEST_PACKAGES=(
  # the Windows program: mingw-w64 cross compiler, zlib for it, 64-bit wine to run it, the source
  # packages' tools (apt-get source, dpkg-source) for its dependencies, and NSIS for its installer
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev qt6-base-dev-tools nsis
  # pdfinfo, pdffonts, pdftotext, pdftoppm: the report tests look inside the PDFs
  poppler-utils
  # the libusb backend's tests on an emulated USB bus (sysfs, /dev and udev under LD_PRELOAD)
  umockdev libumockdev-dev
  # the Debian package's checks: Debian's own validators, and man to render its pages
  lintian appstream desktop-file-utils man-db
  # an independent reader of the exported Excel workbooks
  python3-openpyxl
)
if [ "${1:-}" = "--test" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
