# Shared build settings and helpers for every Vorlane target.

# Adds each named folder under BASE that has a CMakeLists.txt; areas not yet built are skipped.
# vorlane_add_areas(BASE [ALLOW_MISSING] AREA...): each area folder's CMakeLists.txt. A listed area
# without one stops the configure (a deleted tests/<area>/CMakeLists.txt would otherwise drop that
# area's tests with everything green); ALLOW_MISSING is for lists where an area may have nothing
# (benchmarks).
function(vorlane_add_areas base)
  set(areas ${ARGN})
  set(allowMissing OFF)
  if(areas AND "${ARGV1}" STREQUAL "ALLOW_MISSING")
    set(allowMissing ON)
    list(REMOVE_AT areas 0)
  endif()
  foreach(area IN LISTS areas)
    if(EXISTS "${base}/${area}/CMakeLists.txt")
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${base}/${area}")
      add_subdirectory("${base}/${area}" "${CMAKE_BINARY_DIR}/${rel}")
    elseif(NOT allowMissing)
      message(FATAL_ERROR "area '${area}' is listed but ${base}/${area}/CMakeLists.txt does not exist")
    endif()
  endforeach()
endfunction()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# A Windows cross-build (cmake/toolchains/mingw-w64-x86_64.cmake) runs its programs and tests under
# wine: wine-run is CTest's emulator, so a test whose COMMAND names a target (never
# $<TARGET_FILE:...>, which CTest would start directly) runs through it.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # The folders of the mingw runtime DLLs the programs need beside Qt's (libstdc++, libgcc_s,
  # libwinpthread, zlib); the runner and the installer take them from there.
  set(VORLANE_WIN_RUNTIME_DLLS)
  set(VORLANE_WIN_RUNTIME_DIRS)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path "${path}" ABSOLUTE)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "the mingw runtime ${dll} is missing (g++-mingw-w64-x86-64-posix, libz-mingw-w64)")
    endif()
    list(APPEND VORLANE_WIN_RUNTIME_DLLS "${path}")
    get_filename_component(dir "${path}" DIRECTORY)
    list(APPEND VORLANE_WIN_RUNTIME_DIRS "${dir}")
  endforeach()
  list(REMOVE_DUPLICATES VORLANE_WIN_RUNTIME_DIRS)
  list(JOIN VORLANE_WIN_RUNTIME_DIRS " " VORLANE_WIN_RUNTIME_DIRS_WORDS)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  # std::min and std::max stay usable beside the Windows headers.
  add_compile_definitions(NOMINMAX)
endif()

# A script test's time limit: every program a Windows build's script starts pays wine's start-up,
# which grows with the machine's load, so those limits are three times the Linux ones.
function(vorlane_script_timeout var seconds)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    math(EXPR seconds "${seconds} * 3")
  endif()
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()

# vorlane_script_program(<var> <target>): the command a test script runs to start <target>: the
# program file itself, or under a Windows cross-build a small wrapper that starts it through wine.
function(vorlane_script_program var target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(wrapper ${CMAKE_BINARY_DIR}/run/${target})
    set(${var} ${wrapper} PARENT_SCOPE)
    get_property(made GLOBAL PROPERTY VORLANE_SCRIPT_PROGRAMS)
    if(target IN_LIST made)
      return()  # one wrapper a program, whichever folder asks first
    endif()
    set_property(GLOBAL APPEND PROPERTY VORLANE_SCRIPT_PROGRAMS ${target})
    file(GENERATE OUTPUT ${wrapper}
         CONTENT "#!/bin/sh\nexec '${CMAKE_CROSSCOMPILING_EMULATOR}' '$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()
add_compile_definitions(QT_NO_KEYWORDS_FOR_SIGNALS_ONLY QT_USE_QSTRINGBUILDER)

if(VORLANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VORLANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORLANE_FUZZ needs clang (libFuzzer)")
  endif()
  # Every library gets coverage instrumentation; only the fuzz executables link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers: the Qt Core and standard headers nearly every file includes. They are built
# once per tree and shared: every library reuses the one of vorlane_pch_lib, every test the one of
# vorlane_pch_test (the same headers plus GoogleTest). A header of its own per target cost ~9 s of
# CPU and 130 MB each, about eighty times per tree. GCC takes a shared header as long as the flags
# that shape code are the same, which they are within one tree (the extra Qt *_LIB and test-path
# definitions of some targets do not appear in these headers); -Winvalid-pch would say otherwise.
option(VORLANE_PCH "Use precompiled headers" ON)
set(VORLANE_PCH_HEADERS
  <QString> <QByteArray> <QStringList> <QList> <QHash> <QObject> <QVariant> <QDir> <QFile> <QFileInfo>
  <QMutex> <memory> <vector> <functional> <algorithm> <array> <optional> <cstdint> <cmath>)

# vorlane_pch_base(<name> <extra headers> LIBS <libs>): the shared header's own small target.
function(vorlane_pch_base name)
  cmake_parse_arguments(A "" "" "HEADERS;LIBS" ${ARGN})
  if(TARGET ${name})
    return()
  endif()
  set(src "${CMAKE_BINARY_DIR}/pch/${name}.cpp")
  if(NOT EXISTS "${src}")
    file(WRITE "${src}" "// Compiles the shared precompiled header.\n")
  endif()
  add_library(${name} STATIC "${src}")
  target_link_libraries(${name} PUBLIC Qt6::Core ${A_LIBS})
  target_precompile_headers(${name} PRIVATE ${VORLANE_PCH_HEADERS} ${A_HEADERS})
endfunction()

# vorlane_pch(<target> [TEST]): gives the target the shared precompiled header of its kind.
function(vorlane_pch target)
  if(NOT VORLANE_PCH)
    return()
  endif()
  if(ARGV1 STREQUAL "TEST")
    vorlane_pch_base(vorlane_pch_test HEADERS <gtest/gtest.h> LIBS GTest::gtest GTest::gmock)
    target_precompile_headers(${target} REUSE_FROM vorlane_pch_test)
  else()
    vorlane_pch_base(vorlane_pch_lib)
    target_precompile_headers(${target} REUSE_FROM vorlane_pch_lib)
  endif()
endfunction()

# vorlane_library(NAME <target> SOURCES ... [DEPS ...]): a static library of one area.
# Its folder is the public include directory, so users write #include "unitX.h".
function(vorlane_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  vorlane_pch(${A_NAME})
endfunction()

# vorlane_gtest(NAME <target> SOURCES ... [LIBS ...]): a GoogleTest executable registered with CTest.
# Tests run with the off-screen Qt platform and a private VORLANE_ROOT and HOME, so they never touch
# the user's folders.
function(vorlane_gtest)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT VORLANE_TESTS)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock vorlane_testmain)
  vorlane_pch(${A_NAME} TEST)
  # One variable only: the discovery scripts split a list-valued ENVIRONMENT into separate
  # properties, and the second variable would never reach a test. The private folders' root
  # (VORLANE_TEST_TMP) is compiled into the test main instead (tests/support).
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TEST_PREFIX "${A_NAME}.")
endfunction()
