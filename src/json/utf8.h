#pragma once
// UTF-8 checks shared by the reader and the writer.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvit::json {

// Length of the well-formed UTF-8 sequence at `at` and its code point in
// `rune`; 0 when the bytes there are not one (overlong forms, surrogates and
// code points beyond U+10FFFF included).
std::size_t RuneLength(std::string_view text, std::size_t at, char32_t& rune);

// `text` with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string ReplaceInvalidUTF8(std::string_view text);

}  // namespace zorvit::json
