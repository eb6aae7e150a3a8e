# Sanitizer switches for the whole build (WISP_SANITIZE=address|thread).
if(WISP_SANITIZE STREQUAL "address")
  set(_wisp_san_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(WISP_SANITIZE STREQUAL "thread")
  set(_wisp_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT WISP_SANITIZE STREQUAL "")
  message(FATAL_ERROR "WISP_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(_wisp_san_flags)
  add_compile_options(${_wisp_san_flags})
  add_link_options(${_wisp_san_flags})
  add_compile_definitions(WISP_SANITIZE_${WISP_SANITIZE})
endif()
