# ZINDORA_SANITIZE builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the test that caused it.
option(ZINDORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZINDORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
