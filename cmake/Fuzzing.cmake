# ZINDORA_FUZZ builds everything instrumented for libFuzzer (clang only) under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets in
# fuzz/ as libFuzzer programs.
option(ZINDORA_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(ZINDORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZINDORA_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
