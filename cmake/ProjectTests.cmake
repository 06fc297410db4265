# One precompiled header for every test program: GoogleTest and the standard
# headers the tests use most, which otherwise take most of each test file's
# compile time. Compiled once per build tree and reused by each test program
# (orvan_add_tests), whose compile options must therefore match it: add none
# of a test program's own beyond include folders and definitions. Not
# GoogleMock, which no test uses: each compile loads the whole header, and
# GoogleMock made it a fifth larger.
#
# The tests' own code is compiled without optimisation: optimising it took a
# third to a half of each test file's compile time (spent on GoogleTest's
# assertions), while what the tests exercise (the libraries and programs,
# devsim) keeps the build's optimisation. Not under ThreadSanitizer, whose
# checks would slow the tests' own threads several times more.
if(ORVAN_TSAN)
  set(ORVAN_TEST_OPTIMISATION "")
else()
  set(ORVAN_TEST_OPTIMISATION -O0)
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/orvan_test_pch.cpp CONTENT "")
add_library(orvan_test_pch OBJECT ${CMAKE_BINARY_DIR}/orvan_test_pch.cpp)
# Built as the test programs are: position-independent executable code.
set_target_properties(orvan_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(orvan_test_pch PRIVATE -fPIE ${ORVAN_TEST_OPTIMISATION})
target_link_libraries(orvan_test_pch PRIVATE GTest::gtest)
target_precompile_headers(orvan_test_pch PRIVATE
  <gtest/gtest.h>
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <span> <sstream> <string> <string_view> <thread>
  <vector>)

# Each test program's own machine-state folder, where its environment names
# none (platform/tests/program_machine.cpp).
add_library(orvan_test_machine OBJECT ${PROJECT_SOURCE_DIR}/platform/tests/program_machine.cpp)
set_target_properties(orvan_test_machine PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(orvan_test_machine PRIVATE -fPIE ${ORVAN_TEST_OPTIMISATION})

# orvan_add_tests(NAME <target> SOURCES <files...> LIBS <libs...>)
# Builds one GoogleTest program and registers each of its tests with CTest,
# every one bounded in time and headless (PLATFORM_HEADLESS: the layer hands
# nothing to the desktop, such as an address to open in a browser).
function(orvan_add_tests)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The bounds catch a hang; the sanitizers' checks make the work slower,
  # ThreadSanitizer's several times (a page scaled on every vector path took
  # over 120 s), AddressSanitizer's about twice on a busy machine (2,000
  # rounds of folder changes, each checked against a fresh read, took 120 s).
  set(slower 1)
  if(ORVAN_TSAN)
    set(slower 3)
  elseif(ORVAN_SANITIZE)
    set(slower 2)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${slower}")
  math(EXPR whole_timeout "900 * ${slower}")
  add_executable(${T_NAME} ${T_SOURCES} $<TARGET_OBJECTS:orvan_test_machine>)
  target_precompile_headers(${T_NAME} REUSE_FROM orvan_test_pch)
  target_compile_options(${T_NAME} PRIVATE ${ORVAN_TEST_OPTIMISATION})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "PLATFORM_HEADLESS=1"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # The whole program once more in one process, in an order of its own, as a
  # developer runs it: a test that passes only in a fresh process leaks state
  # that another trips over. The seed is fixed, so a failure comes back the
  # same way. Not under AddressSanitizer (`make check`'s second run), whose
  # time it would double.
  # Registered when ctest starts, as the discovered tests are: a program that
  # was not built (ThreadSanitizer's run builds a few) shows as
  # <program>.whole_NOT_BUILT, which that run leaves out with the others.
  # Started first: the longest takes minutes, longer than the rest of the run.
  if(NOT ORVAN_SANITIZE)
    set(whole ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_whole.cmake)
    file(GENERATE OUTPUT ${whole} CONTENT "if(EXISTS [==[$<TARGET_FILE:${T_NAME}>]==])
  add_test([==[${T_NAME}.whole]==] [==[$<TARGET_FILE:${T_NAME}>]==] --gtest_shuffle --gtest_random_seed=20261215)
  set_tests_properties([==[${T_NAME}.whole]==] PROPERTIES WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}/bin]==]
                       TIMEOUT ${whole_timeout} ENVIRONMENT PLATFORM_HEADLESS=1 LABELS whole COST 10000)
else()
  add_test([==[${T_NAME}.whole_NOT_BUILT]==] [==[${T_NAME}.whole_NOT_BUILT]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${whole})
  endif()
endfunction()

# orvan_add_benchmark(NAME <target> SOURCES <files...> LIBS <libs...>)
# Benchmarks are built with the project but never run by the tests.
function(orvan_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ORVAN_BENCHMARKS OR NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()
