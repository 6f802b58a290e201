#include "base/numbers.h"

#include <charconv>

namespace zorvit::base {

std::optional<std::int64_t> ParseInt(std::string_view text) {
  // from_chars takes a "-" but no "+"; a "+" is dropped first, and what
  // follows the sign must be digits only.
  std::string_view number = text;
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '-' && number.data() == text.data()) {
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, 10);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace zorvit::base
