# Shared settings for every target of the project.
function(wisp_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
endfunction()

# The settings of the project's libraries (the unity switch applies to them only: the tests keep
# one translation unit per file, so their file-local helpers may share names). OWN_PRECOMPILED_HEADERS:
# the library sets its precompiled headers itself.
function(wisp_library_defaults target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_PRECOMPILED_HEADERS" "" "")
  wisp_target_defaults(${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${WISP_UNITY_BUILD})
  # Batched builds parse the standard headers once per library, not once per batch. Edit builds
  # keep them out, so that a file missing an include still fails there.
  if(WISP_UNITY_BUILD AND NOT arg_OWN_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE
      <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstring> <functional> <list>
      <map> <memory> <mutex> <new> <set> <string> <string_view> <utility> <vector>)
  endif()
endfunction()

# Collects the .cpp files of the given folders (recursively) below the current source folder.
function(wisp_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
