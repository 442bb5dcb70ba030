# Build helpers shared by every folder of the suite.
#
# Conventions:
#  - Sources of a folder are globbed: every *.cpp / *.c is part of the folder's target,
#    except *_test.cpp (tests, beside the code they test), *_bench.cpp (benchmarks) and
#    *_main.cpp files that a folder lists itself.
#  - Includes are written from the repository root: #include "platform/win/window.h".
#  - Shared libraries and programs land in the staging folder (the installed suite);
#    engine plug-ins land in the engine home's bin folder; tests in build/tests.

include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})

set(VEK_RPATH "\$ORIGIN;\$ORIGIN/../../..")

# vek_sources(<var> [DIR dir]) - library sources of a folder.
function(vek_sources var)
  cmake_parse_arguments(S "" "DIR" "" ${ARGN})
  if(NOT S_DIR)
    set(S_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB _s CONFIGURE_DEPENDS ${S_DIR}/*.cpp ${S_DIR}/*.c)
  list(FILTER _s EXCLUDE REGEX "(_test|_bench|_main)\\.(cpp|c)$")
  set(${var} ${_s} PARENT_SCOPE)
endfunction()

# vek_test_sources(<var> [DIR dir]) - the *_test.cpp files of a folder.
function(vek_test_sources var)
  cmake_parse_arguments(S "" "DIR" "" ${ARGN})
  if(NOT S_DIR)
    set(S_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB _s CONFIGURE_DEPENDS ${S_DIR}/*_test.cpp)
  set(${var} ${_s} PARENT_SCOPE)
endfunction()

# The folders of this build, for tests and the code that names its own sources. They live in
# a generated header, not on the command line, so that a compiler cache shared by builds in
# other folders still hits for every file that does not use them.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/vek_paths.h CONTENT [[
#pragma once
#define VEK_SOURCE_DIR "${PROJECT_SOURCE_DIR}"
#define VEK_BUILD_DIR "${PROJECT_BINARY_DIR}"
#define VEK_STAGE_DIR "${VEK_STAGE_DIR}"
#define VEK_ENGINE_HOME "${VEK_ENGINE_HOME}"
#define VEK_TEST_BIN_DIR "${VEK_TEST_BIN_DIR}"
]])

function(_vek_common_defs target)
  target_compile_options(${target} PRIVATE -include ${PROJECT_BINARY_DIR}/vek_paths.h)
endfunction()

# vek_static(<name> SOURCES ... [LIBS ...]) - a static, position-independent library.
function(vek_static name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# vek_shared(<name> SOURCES ... [LIBS ...] [OUTPUT_NAME n]) - a shared library of the suite,
# staged beside the programs (libX.so stands for X.dll).
function(vek_shared name)
  cmake_parse_arguments(L "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VEK_STAGE_DIR}
    INSTALL_RPATH "${VEK_RPATH}" BUILD_WITH_INSTALL_RPATH OFF)
  if(L_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${L_OUTPUT_NAME})
  endif()
endfunction()

# vek_engine_plugin(<name> SOURCES ... [LIBS ...] [OUTPUT_NAME n]) - an engine plug-in in the
# engine home's bin folder. Link shared engine code statically so each plug-in keeps its globals.
function(vek_engine_plugin name)
  cmake_parse_arguments(L "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  target_link_libraries(${name} PRIVATE ${L_LIBS})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VEK_ENGINE_BIN})
  if(L_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${L_OUTPUT_NAME})
  endif()
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()

# vek_program(<name> SOURCES ... [LIBS ...]) - a program of the suite, in the staging folder.
function(vek_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEK_STAGE_DIR})
endfunction()

# vek_test_program(<name> SOURCES ... [LIBS ...]) - a helper program that tests start
# (a dummy peer, a child process); lands in build/tests.
# Without tests the target still exists (folders may refer to it) but is not built by default.
function(vek_test_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  if(NOT VEK_BUILD_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  _vek_common_defs(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEK_TEST_BIN_DIR})
endfunction()

# vek_test(<name> SOURCES ... [LIBS ...] [DEPENDS targets...] [ENV k=v...] [TIMEOUT s] [RUN_SERIAL]
#          [SHARDS n])
# A GoogleTest program registered with CTest. SHARDS n registers it as n tests <name>_0 … that
# each run every n-th case (GoogleTest's sharding), so a long program spreads over the cores. Tests run headless (VEK_DISPLAY=headless) unless
# their ENV says otherwise. DEPENDS names targets that must be built
# first (plug-ins the test loads, helper programs it starts, staged data).
function(vek_test name)
  cmake_parse_arguments(T "RUN_SERIAL" "TIMEOUT;SHARDS" "SOURCES;LIBS;DEPENDS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(NOT VEK_BUILD_TESTS)
    # The target exists for folders that refer to it, but is neither built by default nor run.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  _vek_common_defs(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEK_TEST_BIN_DIR})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(NOT VEK_BUILD_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(_env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;VEK_STAGE_DIR=${VEK_STAGE_DIR};VEK_DISPLAY=headless;${T_ENV}")
  set(_tests ${name})
  if(T_SHARDS AND T_SHARDS GREATER 1)
    set(_tests)
    math(EXPR _last "${T_SHARDS} - 1")
    foreach(_i RANGE ${_last})
      add_test(NAME ${name}_${_i} COMMAND ${name})
      set_tests_properties(${name}_${_i} PROPERTIES
        ENVIRONMENT "${_env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${_i}")
      list(APPEND _tests ${name}_${_i})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}")
  endif()
  set_tests_properties(${_tests} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_RUN_SERIAL)
    set_tests_properties(${_tests} PROPERTIES RUN_SERIAL ON)
  endif()
endfunction()

# vek_add_subdirs() - adds every immediate subfolder that has a CMakeLists.txt, in name order.
function(vek_add_subdirs)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_c IN LISTS _children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endfunction()
