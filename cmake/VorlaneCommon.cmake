# Shared build settings and helpers for every Vorlane target.

# Adds each named folder under BASE that has a CMakeLists.txt; areas not yet built are skipped.
function(vorlane_add_areas base)
  foreach(area IN LISTS ARGN)
    if(EXISTS "${base}/${area}/CMakeLists.txt")
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${base}/${area}")
      add_subdirectory("${base}/${area}" "${CMAKE_BINARY_DIR}/${rel}")
    endif()
  endforeach()
endfunction()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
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

# Precompiled headers: the Qt Core and standard headers nearly every file includes. They cut the
# compile time of a full build (CI builds the tree twice) by a large part.
option(VORLANE_PCH "Use precompiled headers" ON)
set(VORLANE_PCH_HEADERS
  <QString> <QByteArray> <QStringList> <QList> <QHash> <QObject> <QVariant> <QDir> <QFile> <QFileInfo>
  <QMutex> <memory> <vector> <functional> <algorithm> <array> <optional> <cstdint> <cmath>)
function(vorlane_pch target)
  if(VORLANE_PCH)
    target_precompile_headers(${target} PRIVATE ${VORLANE_PCH_HEADERS} ${ARGN})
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
  vorlane_pch(${A_NAME} <gtest/gtest.h>)
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VORLANE_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
    TEST_PREFIX "${A_NAME}.")
endfunction()
