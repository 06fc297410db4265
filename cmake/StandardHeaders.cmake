# The standard headers most of the suite's sources include. Parsed again for
# each source they took about half of its compile time (C++20's <algorithm>
# alone brings the ranges library); each library of many sources compiles
# them once, as a precompiled header of its own, since such a header holds the
# options it was made with (position-independent code, visibility, a
# sanitizer) and serves only sources compiled alike. The test programs have
# theirs (cmake/ProjectTests.cmake). Clang's only: clang reads of such a header
# what a source uses, while GCC loads the whole of it (88 MB here) into each
# compile, which took as long as parsing the headers a source includes.
set(ORVAN_STANDARD_HEADERS
  <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <condition_variable> <cstdint> <cstring> <cwchar>
  <cwctype> <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view>
  <thread> <unordered_map> <utility> <vector>)
# Below this many sources, making the header costs about what it saves.
set(ORVAN_PRECOMPILE_MIN_SOURCES 7)

# orvan_precompile_standard_headers(<folder>): every library in the folder and
# below it with enough C++ sources precompiles the standard headers.
function(orvan_precompile_standard_headers folder)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(headers ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(headers OR reused)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count GREATER_EQUAL ORVAN_PRECOMPILE_MIN_SOURCES)
      target_precompile_headers(${target} PRIVATE ${ORVAN_STANDARD_HEADERS})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    orvan_precompile_standard_headers(${subfolder})
  endforeach()
endfunction()
