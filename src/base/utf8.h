#pragma once
// UTF-8 decoding shared by the formatter and the JSON layer.

#include <cstddef>
#include <string_view>

namespace zorvit::base {

// Length of the well-formed UTF-8 sequence at `at` and its code point in
// `rune`; 0 when the bytes there are not one (overlong forms, surrogates and
// code points beyond U+10FFFF included).
std::size_t RuneLength(std::string_view text, std::size_t at, char32_t& rune);

}  // namespace zorvit::base
