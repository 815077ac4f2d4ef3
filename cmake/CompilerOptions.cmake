# One options target shared by every target of ours: warnings and sanitizers.
add_library(qz_compiler_options INTERFACE)
target_compile_options(qz_compiler_options INTERFACE -Wall -Wextra -Wno-unused-parameter)

# The fuzz tree instruments every target of ours, the library too, so that libFuzzer gets coverage
# from inside the readers and the sanitizers see into them.
if(QZ_BUILD_FUZZ AND NOT QZ_SANITIZE MATCHES "fuzzer-no-link")
  set(QZ_SANITIZE "fuzzer-no-link,address,undefined")
endif()

if(QZ_SANITIZE)
  string(REPLACE "," ";" _qz_sanitizers "${QZ_SANITIZE}")
  foreach(_s IN LISTS _qz_sanitizers)
    # fuzzer-no-link: coverage for libFuzzer in the code under test (the fuzz tree).
    if(NOT _s MATCHES "^(address|undefined|thread|leak|fuzzer-no-link)$")
      message(FATAL_ERROR "QZ_SANITIZE: unknown sanitizer '${_s}'")
    endif()
  endforeach()
  if("thread" IN_LIST _qz_sanitizers AND "address" IN_LIST _qz_sanitizers)
    message(FATAL_ERROR "QZ_SANITIZE: thread cannot be combined with address")
  endif()
  target_compile_options(qz_compiler_options INTERFACE -fsanitize=${QZ_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qz_compiler_options INTERFACE -fsanitize=${QZ_SANITIZE})
  # Every test of a sanitizer tree carries the tree's label: ctest -L asan, ctest -L tsan.
  if("thread" IN_LIST _qz_sanitizers)
    set_property(DIRECTORY APPEND PROPERTY LABELS tsan)
  else()
    set_property(DIRECTORY APPEND PROPERTY LABELS asan)
  endif()
endif()

# GCC 12's basic-block vectoriser drops member stores into freshly zeroed records of 16-byte
# aligned float vectors (the high/low split of tile vertices came out as high only).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(qz_compiler_options INTERFACE -fno-tree-slp-vectorize)
endif()
