#pragma once
// Repairs texts that are not well-formed UTF-8 before they are read as JSON.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvit::json {

// `text` with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string ReplaceInvalidUTF8(std::string_view text);

}  // namespace zorvit::json
