# Sanitizer switches for the whole build (WISP_SANITIZE=address|thread).
if(WISP_SANITIZE STREQUAL "address")
  set(_wisp_san_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(WISP_SANITIZE STREQUAL "thread")
  set(_wisp_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT WISP_SANITIZE STREQUAL "")
  message(FATAL_ERROR "WISP_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(_wisp_san_flags)
  # Sanitizer builds check, they are not measured: -O1 keeps reports exact and compiles faster,
  # and line tables are all a report's stack needs.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  add_compile_options(${_wisp_san_flags})
  add_link_options(${_wisp_san_flags})
  add_compile_definitions(WISP_SANITIZE_${WISP_SANITIZE})
endif()

# Fuzz builds: every target gets libFuzzer's coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer, whose reports stop the run like a crash so that libFuzzer keeps
# the input; the fuzz programs add libFuzzer's main (fuzz/CMakeLists.txt).
if(WISP_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WISP_BUILD_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(WISP_FUZZING)
endif()
