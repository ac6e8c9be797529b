# Unity builds: a library's or test folder's sources are compiled a few at a time
# in one translation unit, so the headers they share are parsed and instantiated
# once per batch instead of once per file. File-local helpers therefore need
# names no other file of the same folder uses, and a file-scope macro is #undef'd
# at the end of its file.
option(TAMSEL_UNITY "Compile each library and test folder in batches (unity build)" ON)
set(TAMSEL_UNITY_BATCH 8 CACHE STRING "Source files per unity batch (0: the whole folder)")

function(tamsel_unity target)
  if(TAMSEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${TAMSEL_UNITY_BATCH})
  endif()
endfunction()

# One area = one folder under src/ = one library. Sources are picked up from the
# area's own folder (not its sub-folders, which are areas of their own).
#
#   tamsel_area(<name> [DIR <dir>] [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
#
# creates the target tamsel_<name>. An area with no sources yet is an INTERFACE
# library so the link graph can be declared before the code lands.
function(tamsel_area name)
  cmake_parse_arguments(A "" "DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  set(target tamsel_${name})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    tamsel_unity(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${A_DEPS})
  endif()
endfunction()

# GoogleTest, gmock and the standard headers most tests use, compiled once for
# every test program (their compile options are the same, so one header serves).
option(TAMSEL_PCH "Precompile the headers every test program includes" ON)
function(tamsel_test_pch target)
  if(NOT TAMSEL_PCH)
    return()
  endif()
  if(NOT TARGET tamsel_test_pch)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/tamsel_test_pch.cpp
      CONTENT "// Compiles the test programs' precompiled header.\n")
    add_library(tamsel_test_pch OBJECT ${PROJECT_BINARY_DIR}/tamsel_test_pch.cpp)
    target_link_libraries(tamsel_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(tamsel_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
      <algorithm> <cmath> <cstdint> <cstring> <filesystem> <functional> <memory> <optional>
      <span> <string> <string_view> <variant> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM tamsel_test_pch)
endfunction()

# One GoogleTest executable per area: tests/<area>/*_test.cpp, linked against the
# area's library. Each test case becomes its own CTest entry, discovered when
# ctest runs (so a sanitizer build does not run every binary at build time).
#
#   tamsel_area_tests(<name> [DIR <dir>] [LINK <targets>...] [LABELS <label>] [COST <n>])
#
# One label only: gtest_discover_tests flattens a list-valued property. COST
# (default 1) orders a fresh run: ctest starts the costliest tests first, so a
# slow one (GPU, processes) does not end the run alone.
function(tamsel_area_tests name)
  cmake_parse_arguments(A "" "DIR;COST" "LINK;LABELS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*_test.cpp ${A_DIR}/test_*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" exe ${name})
  set(exe ${exe}_tests)
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE tamsel_${name} ${A_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  tamsel_test_pch(${exe})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The checkout's paths reach the tests through a generated header
  # (test_paths.h), not the command line, so the compiler cache serves a clone
  # in another folder for every file that does not read them.
  if(NOT TARGET tamsel_test_paths)
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/tests/generated/test_paths.h CONTENT
"#pragma once
// Where the tests find their fixtures and the program they start (written by CMake).
#define TAMSEL_TEST_DATA \"${PROJECT_SOURCE_DIR}/tests/data\"
#define TAMSEL_EXE \"$<TARGET_FILE:tamsel>\"
")
    add_library(tamsel_test_paths INTERFACE)
    target_include_directories(tamsel_test_paths INTERFACE ${PROJECT_BINARY_DIR}/tests/generated)
  endif()
  target_link_libraries(${exe} PRIVATE tamsel_test_paths)
  tamsel_unity(${exe})
  set(labels unit)
  if(A_LABELS)
    set(labels ${A_LABELS})
  endif()
  if(NOT A_COST)
    set(A_COST 1)
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300 COST ${A_COST})
endfunction()
