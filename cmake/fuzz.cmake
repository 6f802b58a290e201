# Compile options for the libFuzzer targets (clang only). Every layer is built
# with the fuzzer's coverage hooks and the sanitizers, so a fault anywhere in
# the code a target reaches is reported; tests/fuzz links the fuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZORVIT_FUZZ needs clang: configure with CXX=clang++")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
