#pragma once
// Reading whole numbers typed on the command line.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zorvit::base {

// A decimal whole number: an optional "+" or "-", then one or more digits,
// nothing else, within 64 bits; nothing for any other text.
std::optional<std::int64_t> ParseInt(std::string_view text);

}  // namespace zorvit::base
