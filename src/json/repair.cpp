#include "json/repair.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/utf8.h"

namespace zorvit::json {
namespace {

// Nesting deeper than this is refused: the JSON library copies a value one
// call a level, which runs out of stack under the sanitizers some thousands
// of levels down, and no peer of this system sends anything like it.
constexpr int kMaxDepth = 1000;

constexpr std::string_view kReplacementEscape = "\\ufffd";
constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsNumberByte(char c) {
  return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The UTF-16 unit of the "\uXXXX" escape at `at`, or -1 when there is none.
long EscapedUnit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    char c = text[i];
    int digit = IsDigit(c)               ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHighSurrogate(long unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(long unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether the number `token` is beyond a double's range. Only a number with
// an exponent or hundreds of digits can be.
bool Overflows(std::string_view token) {
  if (token.find_first_of("eE") == std::string_view::npos && token.size() < 300) return false;
  std::string copy(token);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isinf(value);
}

}  // namespace

RepairedText Repair(std::string_view text) {
  RepairedText repaired;
  std::string& out = repaired.text;
  out.reserve(text.size());
  int depth = 0;
  bool inString = false;
  std::size_t numbers = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      char32_t rune = 0;
      std::size_t length = base::RuneLength(text, i, rune);
      if (length == 0) {
        out += kReplacementBytes;
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    if (inString) {
      if (c == '"') inString = false;
      if (c != '\\') {
        out += c;
        ++i;
        continue;
      }
      long unit = EscapedUnit(text, i);
      if (unit < 0) {
        // Any other escape: copied as it stands, the parser judges it.
        out.append(text.substr(i, 2));
        i += 2;
      } else if (IsHighSurrogate(unit) && IsLowSurrogate(EscapedUnit(text, i + 6))) {
        out.append(text.substr(i, 12));
        i += 12;
      } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        out += kReplacementEscape;
        i += 6;
      } else {
        out.append(text.substr(i, 6));
        i += 6;
      }
      continue;
    }
    if (c == '-' || IsDigit(c)) {
      std::size_t end = i;
      while (end < text.size() && IsNumberByte(text[end])) ++end;
      std::string_view token = text.substr(i, end - i);
      if (Overflows(token)) {
        double infinity = std::numeric_limits<double>::infinity();
        repaired.overflowing.emplace_back(numbers, token.front() == '-' ? -infinity : infinity);
        out += '0';
      } else {
        out.append(token);
      }
      ++numbers;
      i = end;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) {
        repaired.tooDeep = true;
        return repaired;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
    out += c;
    ++i;
  }
  return repaired;
}

}  // namespace zorvit::json
