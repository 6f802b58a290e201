/*
 * Copies the text rune by rune and puts U+FFFD in place of each byte that does not start a
 * well-formed rune.
 */
#include "json/utf8.h"

#include "base/utf8.h"

namespace zorvit::json {

std::string ReplaceInvalidUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t rune;
    std::size_t length = base::RuneLength(text, i, rune);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one bad byte is skipped, so a valid rune right after it is kept.
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace zorvit::json
