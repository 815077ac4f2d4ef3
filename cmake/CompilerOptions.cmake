# One options target shared by every target of ours: warnings and sanitizers.
add_library(qz_compiler_options INTERFACE)
target_compile_options(qz_compiler_options INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(QZ_SANITIZE)
  string(REPLACE "," ";" _qz_sanitizers "${QZ_SANITIZE}")
  foreach(_s IN LISTS _qz_sanitizers)
    if(NOT _s MATCHES "^(address|undefined|thread|leak)$")
      message(FATAL_ERROR "QZ_SANITIZE: unknown sanitizer '${_s}'")
    endif()
  endforeach()
  if("thread" IN_LIST _qz_sanitizers AND "address" IN_LIST _qz_sanitizers)
    message(FATAL_ERROR "QZ_SANITIZE: thread cannot be combined with address")
  endif()
  target_compile_options(qz_compiler_options INTERFACE -fsanitize=${QZ_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qz_compiler_options INTERFACE -fsanitize=${QZ_SANITIZE})
endif()

# GCC 12's basic-block vectoriser drops member stores into freshly zeroed records of 16-byte
# aligned float vectors (the high/low split of tile vertices came out as high only).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(qz_compiler_options INTERFACE -fno-tree-slp-vectorize)
endif()
