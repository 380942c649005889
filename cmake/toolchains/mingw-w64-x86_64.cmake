# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix thread model: std::thread and
# Qt need it). VORLANE_WIN_PREFIX is the folder scripts/windows/build-deps.sh filled with Qt,
# libusb and GoogleTest built for Windows; the host Qt of the same version gives moc, rcc and uic.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORLANE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLANE_MINGW}-windres)

if(NOT VORLANE_WIN_PREFIX AND DEFINED ENV{VORLANE_WIN_PREFIX})
  set(VORLANE_WIN_PREFIX "$ENV{VORLANE_WIN_PREFIX}")
endif()
# Try-compile projects get the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORLANE_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLANE_MINGW})
if(VORLANE_WIN_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${VORLANE_WIN_PREFIX}")
  # pkg-config looks only at the Windows libraries, never at the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${VORLANE_WIN_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
