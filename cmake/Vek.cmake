# Build helpers shared by every folder of the suite.
#
# Conventions:
#  - Sources of a folder are globbed: every *.cpp / *.c is part of the folder's target,
#    except *_test.cpp (tests), *_bench.cpp (benchmarks) and *_main.cpp files that a folder
#    lists itself. Tests, benches and test helpers live in the test tree tests/, which mirrors
#    the product folders (tests/README.md).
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
# Sources every engine start runs through at length (the text dictionaries' loaders): the test
# build (Sanitize, -O0) compiles them optimised, sanitizers kept, so each engine start of a road
# test does not spend seconds in uninlined string helpers. Other build types are unchanged.
function(vek_hot_sources)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Sanitize>:-O2>")
endfunction()

# Library sources are compiled a few files at a time in one translation unit (a unity build), as
# the test programs are: a folder's files include the same headers and instantiate the same
# templates, which is most of a file's compile time. A file that cannot share a unit with its
# neighbours (it defines a name of file scope that another file of its library defines too, or
# a macro another file defines otherwise) is listed in cmake/lib_own_units.txt and compiled on
# its own. Files with compile options of their own (vek_hot_sources) are never combined.
option(VEK_LIB_UNITY "Compile the libraries' files a few at a time in one translation unit" ON)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/lib_own_units.txt _vek_lib_own_units REGEX "^[^#]")
set(VEK_LIB_OWN_UNITS ${_vek_lib_own_units} CACHE INTERNAL "library files compiled on their own")
# _vek_unity(<target> <own-units variable>) - the target's files compiled eight to a unit, but
# for the listed files, generated ones and generator expressions.
function(_vek_unity target own)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(_sources ${target} SOURCES)
  foreach(_src IN LISTS _sources)
    if(_src MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(_abs ${_src} ABSOLUTE)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
    # Generated sources (the protocol buffers' messages) each define the same file-scope tables.
    string(FIND "${_abs}" "${PROJECT_BINARY_DIR}/" _generated)
    if(_rel IN_LIST ${own} OR _generated EQUAL 0)
      set_source_files_properties(${_abs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(_vek_lib_unity target)
  if(VEK_LIB_UNITY)
    _vek_unity(${target} VEK_LIB_OWN_UNITS)
  endif()
endfunction()

function(vek_static name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  _vek_lib_unity(${name})
endfunction()

# vek_shared(<name> SOURCES ... [LIBS ...] [OUTPUT_NAME n]) - a shared library of the suite,
# staged beside the programs (libX.so stands for X.dll).
function(vek_shared name)
  cmake_parse_arguments(L "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  _vek_lib_unity(${name})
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
  _vek_lib_unity(${name})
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
# A benchmark (<name>_bench) measures the optimised build: the sanitised test build makes only
# those a default test runs (VEK_BENCHES_TESTS_RUN), and `cmake --build build-test --target
# <name>_bench` makes any other there too.
set(VEK_BENCHES_TESTS_RUN fa_align_bench evalhost_align_bench)  # fa_align_vs_pocketsphinx
function(vek_test_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  _vek_test_debug(${name})
  if(NOT VEK_BUILD_TESTS OR (name MATCHES "_bench$" AND NOT name IN_LIST VEK_BENCHES_TESTS_RUN
                             AND CMAKE_BUILD_TYPE STREQUAL "Sanitize"))
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  _vek_common_defs(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEK_TEST_BIN_DIR} VEK_KIND test)
endfunction()

# Every CTest test carries exactly one of these labels (checked by test_labels_test):
#  - unit: a part of the suite in the test program, with small fixtures;
#  - road: staged programs, whole engine chains, espeak-ng answers (test programs holding such
#    cases beside unit cases count as road);
#  - journey: the suite's demo journey, programs and service together;
#  - slow: the full forms of model-fitting and calibration runs and whatever else takes minutes on
#    two cores. scripts/test.sh leaves them out (scripts/test.sh --all or ctest -L slow runs them);
#    each has a short form with its behaviours on a small fixed subset in the default run.
# Other labels (gtk, fuzz) may come beside the category.
set(VEK_TEST_CATEGORIES unit road journey slow)

# The GoogleTest and GoogleMock headers, with the standard headers the product's libraries have
# precompiled (VEK_PRODUCT_PCH_HEADERS), precompiled once and used by every test program: they
# are much of the parse time of a test file. The header's folder holds nothing of the clone (no
# -include of vek_paths.h), so its bytes and the objects that use it are the same in every clone,
# and the compiler cache serves a second clone.
option(VEK_TEST_PCH "Precompile the GoogleTest/GoogleMock headers for the test programs" ON)

# The test programs' own code is compiled without debug information in the sanitised build (the
# product's libraries keep their line tables): about half of the build's compile time is the
# test programs', and an eighth of that went to their line tables. A test's failure still names its file
# and line (GoogleTest's own), and a sanitizer's or the watchdog's stack names the test's
# functions; the product's frames keep their lines.
function(_vek_test_debug target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Sanitize>:-g0>)
endfunction()

# vek_test_pch_setup() - makes the header's owner, a program of its own (built, never run); called
# once from the top folder after GoogleTest is found. An executable, so that the header is compiled
# as position-independent executable code like the test programs (one precompiled for a library
# would not be used by them).
function(vek_test_pch_setup)
  if(NOT VEK_TEST_PCH)
    return()
  endif()
  add_executable(vek_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch_main.cpp)
  target_link_libraries(vek_test_pch PRIVATE GTest::gmock GTest::gtest)
  _vek_test_debug(vek_test_pch)
  target_precompile_headers(vek_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${VEK_PRODUCT_PCH_HEADERS})
  # -pthread on every test program: some get it from the libraries they link, and a header
  # precompiled without it is not used where it is on (_REENTRANT). clang's header (.pch) carries
  # no time stamp, so that the compiler cache can serve the objects made with it.
  target_compile_options(vek_test_pch PRIVATE -pthread $<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>
    "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
  if(NOT VEK_BUILD_TESTS)
    set_target_properties(vek_test_pch PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  set_property(GLOBAL PROPERTY VEK_TEST_PCH_HEADER ${PROJECT_BINARY_DIR}/CMakeFiles/vek_test_pch.dir/cmake_pch.hxx)
endfunction()

# The test program uses the precompiled header. The compiler uses one only when it is the first
# file included, and the test programs -include vek_paths.h: so the header comes as the target's
# first compile option (target_precompile_headers(REUSE_FROM) would put it after that one), and
# the program's objects depend on it. Both compilers take the precompiled form from beside the
# header named by -include (g++ its .gch, clang its .pch); g++ skips one that does not fit the
# compile, clang refuses the compile.
function(_vek_test_pch target)
  get_property(_header GLOBAL PROPERTY VEK_TEST_PCH_HEADER)
  if(NOT TARGET vek_test_pch OR NOT _header)
    return()
  endif()
  target_compile_options(${target} PRIVATE "SHELL:-include ${_header}" -Winvalid-pch -pthread
    $<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>)
  add_dependencies(${target} vek_test_pch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(_precompiled ${_header}.pch)
  else()
    set(_precompiled ${_header}.gch)
  endif()
  get_target_property(_sources ${target} SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  if(_sources)
    set_property(SOURCE ${_sources} APPEND PROPERTY OBJECT_DEPENDS ${_precompiled})
  endif()
endfunction()

# Test programs are compiled a few files at a time in one translation unit (a unity build): their
# files include the same headers and instantiate the same templates (GoogleTest's, the standard
# library's), which is most of a test file's compile time. A file that cannot share a unit with
# its neighbours (it defines a name of file scope that another file of its program defines too)
# is listed in cmake/test_own_units.txt and compiled on its own.
option(VEK_TEST_UNITY "Compile the test programs' files a few at a time in one translation unit" ON)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/test_own_units.txt _vek_own_units REGEX "^[^#]")
set(VEK_TEST_OWN_UNITS ${_vek_own_units} CACHE INTERNAL "test files compiled on their own")
function(_vek_test_unity target)
  if(VEK_TEST_UNITY)
    _vek_unity(${target} VEK_TEST_OWN_UNITS)
  endif()
endfunction()

# The environment every test program runs in (sanitizer options, the staging folder, headless).
# Allocation and free stacks are kept ten frames deep (thirty by default): recording them was a
# sixth of the processor time of the tests that load the engine's dictionaries.
function(_vek_test_env out extra)
  set(${out} "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:malloc_context_size=10;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;VEK_STAGE_DIR=${VEK_STAGE_DIR};VEK_DISPLAY=headless;${extra}" PARENT_SCOPE)
endfunction()

# Each test gets a runtime folder of its own (XDG_RUNTIME_DIR, unless its ENV names one): windows,
# mailboxes and shared memory that programs find by name live there, so a test never finds the
# windows of another test running beside it (an engine host or a wait window of the same title).
# The programs a test starts inherit it. The folders sit near the top of the build folder: a
# window's socket lies there, and a socket's path has at most 107 bytes (a window whose path is
# longer is not published, and its messages from other threads then came late: the word tests'
# folder inside a clone at /work/ci/runNN reached 108).
function(_vek_test_runtime out test env)
  if("${env}" MATCHES "XDG_RUNTIME_DIR=")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(_dir ${PROJECT_BINARY_DIR}/rt/${test})
  file(MAKE_DIRECTORY ${_dir})
  set(${out} ";XDG_RUNTIME_DIR=${_dir}" PARENT_SCOPE)
endfunction()

# Every test's watchdog (cmake/test_watchdog.cpp): VEK_TEST_WATCHDOG, a fifth of its time-out
# (at least 20 s) before CTest would end it, so a test that hangs writes its threads' stacks first.
# Called deferred, at the end of the test's folder, so a TIMEOUT set after vek_test counts.
function(_vek_test_watchdog_env)
  foreach(_t IN LISTS ARGN)
    get_test_property(${_t} TIMEOUT _timeout)
    get_test_property(${_t} ENVIRONMENT _env)
    if(_timeout AND _timeout GREATER 40)
      math(EXPR _margin "${_timeout} / 5")
      if(_margin LESS 20)
        set(_margin 20)
      endif()
      math(EXPR _at "${_timeout} - ${_margin}")
      set_tests_properties(${_t} PROPERTIES ENVIRONMENT "${_env};VEK_TEST_WATCHDOG=${_at}")
    endif()
  endforeach()
endfunction()
macro(_vek_test_watchdog_later)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _vek_test_watchdog_env ${ARGN})")
endmacro()

# vek_test(<name> SOURCES ... [LIBS ...] [DEPENDS targets...] [ENV k=v...] [TIMEOUT s] [RUN_SERIAL]
#          [SHARDS n] [LABELS label...] [ARGS args...])
# A GoogleTest program registered with CTest. SHARDS n registers it as n tests <name>_0 … that
# each run every n-th case (GoogleTest's sharding), so a long program spreads over the cores. Tests run headless (VEK_DISPLAY=headless) unless
# their ENV says otherwise. DEPENDS names targets that must be built
# first (plug-ins the test loads, helper programs it starts, staged data). LABELS gives the test's
# category (unit when not given; see VEK_TEST_CATEGORIES) and any further labels; ARGS are the
# program's arguments (a GoogleTest filter, say).
function(vek_test name)
  cmake_parse_arguments(T "RUN_SERIAL" "TIMEOUT;SHARDS" "SOURCES;LIBS;DEPENDS;ENV;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  _vek_test_pch(${name})
  _vek_test_debug(${name})
  _vek_test_unity(${name})
  if(NOT VEK_BUILD_TESTS)
    # The target exists for folders that refer to it, but is neither built by default nor run.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  _vek_common_defs(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEK_TEST_BIN_DIR} VEK_KIND test)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(NOT VEK_BUILD_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  _vek_test_env(_env "${T_ENV}")
  set(_tests ${name})
  if(T_SHARDS AND T_SHARDS GREATER 1)
    set(_tests)
    math(EXPR _last "${T_SHARDS} - 1")
    foreach(_i RANGE ${_last})
      add_test(NAME ${name}_${_i} COMMAND ${name} ${T_ARGS})
      _vek_test_runtime(_runtime ${name}_${_i} "${T_ENV}")
      set_tests_properties(${name}_${_i} PROPERTIES
        ENVIRONMENT "${_env}${_runtime};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${_i}")
      list(APPEND _tests ${name}_${_i})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
    _vek_test_runtime(_runtime ${name} "${T_ENV}")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}${_runtime}")
  endif()
  _vek_test_labels(_labels "${T_LABELS}")
  set_tests_properties(${_tests} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${_labels}")
  if(T_RUN_SERIAL)
    set_tests_properties(${_tests} PROPERTIES RUN_SERIAL ON)
  endif()
  _vek_test_watchdog_later(${_tests})
endfunction()

# The labels of a test: those given, with "unit" first when none of them is a category.
function(_vek_test_labels out given)
  set(_has_category OFF)
  foreach(_l IN LISTS given)
    if(_l IN_LIST VEK_TEST_CATEGORIES)
      set(_has_category ON)
    endif()
  endforeach()
  if(NOT _has_category)
    list(PREPEND given unit)
  endif()
  set(${out} "${given}" PARENT_SCOPE)
endfunction()

# vek_test_run(<test> PROGRAM <vek_test target> [ARGS ...] [ENV k=v...] [TIMEOUT s] [LABELS ...]
#              [RUN_SERIAL])
# One more CTest test of a test program that vek_test made (another form of the same cases: a
# GoogleTest filter, other arguments or environment), with the same environment and labelling.
function(vek_test_run name)
  cmake_parse_arguments(T "RUN_SERIAL" "PROGRAM;TIMEOUT" "ARGS;ENV;LABELS" ${ARGN})
  if(NOT VEK_BUILD_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  _vek_test_env(_env "${T_ENV}")
  _vek_test_runtime(_runtime ${name} "${T_ENV}")
  _vek_test_labels(_labels "${T_LABELS}")
  add_test(NAME ${name} COMMAND ${T_PROGRAM} ${T_ARGS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}${_runtime}" TIMEOUT ${T_TIMEOUT} LABELS "${_labels}")
  if(T_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
  endif()
  _vek_test_watchdog_later(${name})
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

# The standard library's headers that most of the product's files include, precompiled once and
# used by every product library of the clang test build (Sanitize): parsing them, and the
# templates they instantiate, was about a third of a product unit's compile there. The release
# build (g++) compiles without it, so that a file missing an include of its own still fails
# somewhere. A library is left out when its compile would not match the header's (compile options
# of its own that change the target, the optimisation, the sanitizers, the visibility or the
# position independence; C files beside C++ ones); a file with options of its own (vek_hot_sources)
# compiles without the header. The compiler cache hashes the .pch, which records the build
# folder's path (as the test programs' one does): a build folder made again at the same path is
# served from the cache, one at another path compiles the units that use it anew.
option(VEK_PRODUCT_PCH "Precompile the standard headers for the product's libraries (clang test build)" ON)
set(VEK_PRODUCT_PCH_HEADERS <string> <vector> <memory> <map> <set> <deque> <algorithm>
  <functional> <utility> <mutex> <condition_variable> <thread> <atomic> <chrono> <fstream>
  <sstream> <filesystem> <cstdint> <cstring> <cstdio> <cstdlib> <cmath>)

function(_vek_product_pch_fits target out)
  set(${out} OFF PARENT_SCOPE)
  get_target_property(_type ${target} TYPE)
  get_target_property(_kind ${target} VEK_KIND)
  if(NOT _type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" OR _kind STREQUAL "test"
     OR target STREQUAL "vek_product_pch")
    return()
  endif()
  foreach(_p CXX_STANDARD CXX_VISIBILITY_PRESET POSITION_INDEPENDENT_CODE VISIBILITY_INLINES_HIDDEN)
    get_target_property(_v ${target} ${_p})
    set(_want_${_p} "${_v}")
  endforeach()
  if((_want_CXX_STANDARD AND NOT _want_CXX_STANDARD EQUAL 20)
     OR NOT _want_CXX_VISIBILITY_PRESET STREQUAL "hidden" OR NOT _want_POSITION_INDEPENDENT_CODE
     OR NOT _want_VISIBILITY_INLINES_HIDDEN)
    return()
  endif()
  # The target's own options: those past the ones every target of the build has.
  get_target_property(_options ${target} COMPILE_OPTIONS)
  get_property(_everywhere DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  if(_everywhere)
    list(REMOVE_ITEM _options ${_everywhere})
  endif()
  foreach(_o IN LISTS _options)
    if(_o MATCHES "^-(m|O|f(no-)?sanitize|fvisibility|f(no-)?pi[ce]|f(no-)?PI[CE]|std=|f(no-)?exceptions|f(no-)?rtti)")
      return()
    endif()
  endforeach()
  get_target_property(_sources ${target} SOURCES)
  set(_cxx OFF)
  foreach(_s IN LISTS _sources)
    if(_s MATCHES "\\.c$")
      return()
    elseif(_s MATCHES "\\.(cpp|cc|cxx)$")
      set(_cxx ON)
    endif()
  endforeach()
  set(${out} ${_cxx} PARENT_SCOPE)
endfunction()

function(_vek_product_pch_use dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    _vek_product_pch_fits(${_t} _fits)
    if(NOT _fits)
      continue()
    endif()
    target_precompile_headers(${_t} REUSE_FROM vek_product_pch)
    target_compile_options(${_t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-pthread>)
    get_target_property(_sources ${_t} SOURCES)
    foreach(_s IN LISTS _sources)
      if(_s MATCHES "^\\$<")
        continue()
      endif()
      get_source_file_property(_own ${_s} TARGET_DIRECTORY ${_t} COMPILE_OPTIONS)
      if(_own)
        set_source_files_properties(${_s} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_s IN LISTS _subs)
    _vek_product_pch_use(${_s})
  endforeach()
endfunction()

# vek_product_pch_setup() - makes the header's owner and gives it to every library that fits;
# called once from the top folder after every folder is added.
function(vek_product_pch_setup)
  if(NOT VEK_PRODUCT_PCH OR NOT CMAKE_BUILD_TYPE STREQUAL "Sanitize"
     OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_library(vek_product_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/product_pch.cpp)
  target_precompile_headers(vek_product_pch PRIVATE ${VEK_PRODUCT_PCH_HEADERS})
  target_compile_options(vek_product_pch PRIVATE -pthread "SHELL:-Xclang -fno-pch-timestamp")
  _vek_product_pch_use(${PROJECT_SOURCE_DIR})
endfunction()

# Generated data kept in the tree: a generator whose output takes minutes caches it outside the
# clone under a key of its inputs, and the folder keeps the cache's entries of the current inputs
# in kept/ (scripts/kept_run.py, scripts/kept_check.py).
find_program(VEK_KEPT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VEK_KEPT_PYTHON)
  find_program(VEK_KEPT_PYTHON NAMES python3 REQUIRED)
endif()

# vek_kept_run(<var> NAME <what> CACHE <dir> [KEPT <dir>]) - <var>: the command that runs a
# generator (appended after it) with the kept entries (default: the folder's kept/) copied into
# its cache first, a newly made entry noted in the build folder's stale_kept.txt; <var>_DEPENDS:
# the kept files, for the generator's DEPENDS.
function(vek_kept_run var)
  cmake_parse_arguments(K "" "NAME;CACHE;KEPT" "" ${ARGN})
  if(NOT K_KEPT)
    set(K_KEPT ${CMAKE_CURRENT_SOURCE_DIR}/kept)
  endif()
  file(GLOB_RECURSE _kept CONFIGURE_DEPENDS ${K_KEPT}/*)
  set(${var} ${VEK_KEPT_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/kept_run.py --kept ${K_KEPT} --cache ${K_CACHE}
      --name ${K_NAME} --stale-note ${VEK_STALE_KEPT_NOTE} -- PARENT_SCOPE)
  set(${var}_DEPENDS ${_kept} ${PROJECT_SOURCE_DIR}/scripts/kept_run.py PARENT_SCOPE)
endfunction()

# vek_kept_check(<test> CACHE <fresh cache> COMMAND <generator...> [KEPT <dir>]) - the slow test
# that the kept entries are what the generator makes today: COMMAND (with <fresh cache> as its
# cache, emptied first, and nothing kept) makes them anew and they are compared byte for byte.
function(vek_kept_check name)
  cmake_parse_arguments(K "" "CACHE;KEPT" "COMMAND" ${ARGN})
  if(NOT VEK_BUILD_TESTS)
    return()
  endif()
  if(NOT K_KEPT)
    set(K_KEPT ${CMAKE_CURRENT_SOURCE_DIR}/kept)
  endif()
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/kept_check.py ${K_KEPT} ${K_CACHE}
           -- ${K_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT 3000 LABELS slow)
endfunction()
