/*
 * Percent-escapes text for URLs. Each byte other than letters, digits and -_.~ becomes %HH in
 * upper-case hex, and query escaping writes a space as +. EncodeForm writes one key=value pair for
 * each value, joined with &, in the order the Values container yields them.
 */
#include "base/url_encoding.h"

namespace zorvit::base {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

std::string Escape(std::string_view text, bool spaceAsPlus) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, so "é" becomes %C3%A9.
  for (unsigned char c : text) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ' && spaceAsPlus) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string QueryEscape(std::string_view text) {
  return Escape(text, true);
}

std::string PathEscape(std::string_view text) {
  return Escape(text, false);
}

std::string EncodeForm(const Values& values) {
  std::string out;
  // A key whose list is empty writes nothing.
  for (const auto& [key, list] : values) {
    for (const std::string& value : list) {
      if (!out.empty()) out += '&';
      out += QueryEscape(key) + "=" + QueryEscape(value);
    }
  }
  return out;
}

}  // namespace zorvit::base
