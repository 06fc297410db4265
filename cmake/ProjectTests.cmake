# orvan_add_tests(NAME <target> SOURCES <files...> LIBS <libs...>)
# Builds one GoogleTest program and registers each of its tests with CTest,
# every one bounded in time and headless (PLATFORM_HEADLESS: the layer hands
# nothing to the desktop, such as an address to open in a browser).
function(orvan_add_tests)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "PLATFORM_HEADLESS=1"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# orvan_add_benchmark(NAME <target> SOURCES <files...> LIBS <libs...>)
# Benchmarks are built with the project but never run by the tests.
function(orvan_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()
