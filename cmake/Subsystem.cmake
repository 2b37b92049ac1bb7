# zolm_test_settings(TARGET)
#
# What every test program shares: test code is compiled at -O1 (it runs briefly; the code under
# test keeps the build type's flags), at -O0 under the sanitizers, where compiling the tests'
# templates costs most of the build and the time goes into the instrumented library anyway; and
# GoogleTest's headers come precompiled, once for every test program (a header compiled per
# program cost more than most test files).
function(zolm_test_flags TARGET)
  if(ZOLM_SANITIZE OR ZOLM_TSAN)
    target_compile_options(${TARGET} PRIVATE -O0)
  elseif(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${TARGET} PRIVATE -O1)
  endif()
  # A precompiled header that does not fit the flags would be skipped in silence.
  target_compile_options(${TARGET} PRIVATE -Winvalid-pch)
endfunction()

function(zolm_test_settings TARGET)
  zolm_test_flags(${TARGET})
  if(NOT TARGET zolm_test_pch)
    # An executable, so that it is compiled as position-independent (or not) as the tests are.
    add_executable(zolm_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
    target_link_libraries(zolm_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(zolm_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    zolm_test_flags(zolm_test_pch)
  endif()
  target_precompile_headers(${TARGET} REUSE_FROM zolm_test_pch)
endfunction()

# zolm_add_tests(TARGET [SHARDS N] [COST SECONDS] [WORKING_DIRECTORY DIR])
#
# Registers the GoogleTest program TARGET with CTest: each test an entry of its own, listed from
# the program once it is built. Under AddressSanitizer, where a process costs a tenth of a second
# to start and to end (its leak check) and listing the tests as much again, the program is instead
# N entries (one by default), each running a share of its tests (GoogleTest's sharding) and
# printing only what fails; COST, the seconds the program runs there, starts the longest first.
function(zolm_add_tests TARGET)
  cmake_parse_arguments(ARG "" "SHARDS;COST;WORKING_DIRECTORY" "" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT ZOLM_SANITIZE)
    gtest_discover_tests(${TARGET} DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 1)
  endif()
  math(EXPR _last "${ARG_SHARDS} - 1")
  math(EXPR _cost "${ARG_COST} / ${ARG_SHARDS}")
  foreach(_i RANGE ${_last})
    set(_name ${TARGET})
    if(ARG_SHARDS GREATER 1)
      math(EXPR _n "${_i} + 1")
      set(_name ${TARGET}_${_n}_of_${ARG_SHARDS})
    endif()
    add_test(NAME ${_name} COMMAND ${TARGET} --gtest_brief=1
             WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    set_tests_properties(${_name} PROPERTIES COST ${_cost} ENVIRONMENT
                         "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${_i}")
  endforeach()
endfunction()

# zolm_unity(TARGET)
#
# With ZOLM_UNITY, TARGET's sources are compiled a few files at a time as one unit, which parses
# the shared headers once per unit instead of once per file (with the shared test header, a
# plain build compiles in a third less time). File-local names must then be unique within a
# folder.
function(zolm_unity TARGET)
  set_target_properties(${TARGET} PROPERTIES UNITY_BUILD ${ZOLM_UNITY})
endfunction()

# zolm_subsystem(NAME [TESTS_IN_EVERY_BUILD] [TEST_OPTIONS option...] DEPS dep...)
#
# Declares the static library zolm_NAME from the sources of the current folder.
# Files named *_test.cpp become the test program NAME_tests (with ZOLM_UNIT_TESTS, or always with
# TESTS_IN_EVERY_BUILD: for tests that tell something only the plain build shows; TEST_OPTIONS
# are zolm_add_tests's), *_bench.cpp the benchmark program NAME_bench, and *_fuzz.cpp one
# libFuzzer target each.
# In a sanitizer build with tests, each fuzz target is also linked with a small
# replay main (fuzz/replay_main.cpp) and replays its corpus as the test
# replay_<target>, so the corpora need no separate clang build.
# New files are picked up at the next build without editing this file. The library and the test
# program are unity builds (see zolm_unity).
function(zolm_subsystem NAME)
  cmake_parse_arguments(ARG "TESTS_IN_EVERY_BUILD" "" "DEPS;TEST_OPTIONS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  file(GLOB _fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  set(_sources ${_all})
  foreach(_f IN LISTS _tests _benches _fuzzers)
    list(REMOVE_ITEM _sources ${_f})
  endforeach()
  list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)

  set(_deps)
  foreach(_d IN LISTS ARG_DEPS)
    list(APPEND _deps zolm_${_d})
  endforeach()

  if(_sources)
    add_library(zolm_${NAME} STATIC ${_sources})
    target_include_directories(zolm_${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(zolm_${NAME} PUBLIC ${_deps})
    zolm_unity(zolm_${NAME})
  else()
    add_library(zolm_${NAME} INTERFACE)
    target_include_directories(zolm_${NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(zolm_${NAME} INTERFACE ${_deps})
  endif()

  if(ZOLM_TESTS AND _tests AND (ZOLM_UNIT_TESTS OR ARG_TESTS_IN_EVERY_BUILD))
    add_executable(${NAME}_tests ${_tests})
    target_link_libraries(${NAME}_tests PRIVATE zolm_${NAME} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${NAME}_tests PRIVATE ZOLM_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    zolm_add_tests(${NAME}_tests ${ARG_TEST_OPTIONS})
    zolm_test_settings(${NAME}_tests)
    zolm_unity(${NAME}_tests)
  endif()
  if(ZOLM_TESTS AND ZOLM_SANITIZE)
    if(_fuzzers AND NOT TARGET zolm_replay_main)
      add_library(zolm_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    endif()
    foreach(_f IN LISTS _fuzzers)
      get_filename_component(_fn ${_f} NAME_WE)
      add_executable(replay_${_fn} ${_f})
      target_link_libraries(replay_${_fn} PRIVATE zolm_${NAME} zolm_replay_main)
      add_test(NAME replay_${_fn} COMMAND replay_${_fn} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${_fn})
    endforeach()
  endif()
  if(ZOLM_BENCHMARKS AND _benches)
    add_executable(${NAME}_bench ${_benches})
    target_link_libraries(${NAME}_bench PRIVATE zolm_${NAME} benchmark::benchmark benchmark::benchmark_main)
  endif()
  if(ZOLM_FUZZERS)
    foreach(_f IN LISTS _fuzzers)
      get_filename_component(_fn ${_f} NAME_WE)
      add_executable(${_fn} ${_f})
      target_link_options(${_fn} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${_fn} PRIVATE zolm_${NAME})
    endforeach()
  endif()
endfunction()
