# Compile options for the libFuzzer targets (clang only).
