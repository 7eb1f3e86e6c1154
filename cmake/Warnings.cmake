# Warnings every target of the project compiles under; a new warning fails review.
add_library(zindora_warnings INTERFACE)
target_compile_options(zindora_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
