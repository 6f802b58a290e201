#include "json/scanner.h"

#include <array>
#include <cstddef>
#include <vector>

#include "base/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvit::json {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes that a string copies as they stand: all but the quote, the backslash,
// control characters and the bytes of multi-byte UTF-8 sequences.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// The end of the run of plain bytes that starts at `next`. Sixteen bytes are
// checked at a time where SSE2 is there (every x86-64): most strings of a
// cache file end within the first sixteen.
const char* PlainRunEnd(const char* next, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - next >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    // Signed, bytes from 0x80 up are negative: one comparison finds control
    // characters and the bytes of multi-byte sequences.
    __m128i special =
        _mm_or_si128(_mm_cmplt_epi8(chunk, space),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
    int mask = _mm_movemask_epi8(special);
    if (mask != 0) return next + __builtin_ctz(static_cast<unsigned>(mask));
    next += 16;
  }
#endif
  while (next != end && kPlain[static_cast<unsigned char>(*next)]) ++next;
  return next;
}

void AppendUTF8(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | (rune >> 6));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    out += static_cast<char>(0xE0 | (rune >> 12));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (rune >> 18));
    out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}

}  // namespace

void Scanner::SkipBlanks() {
  while (at_ < text_.size()) {
    char c = text_[at_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++at_;
  }
}

bool Scanner::Consume(char c) {
  SkipBlanks();
  if (at_ < text_.size() && text_[at_] == c) {
    ++at_;
    return true;
  }
  return false;
}

Scanner::Kind Scanner::Peek() {
  SkipBlanks();
  if (failed_) return Kind::kInvalid;
  if (at_ >= text_.size()) return Kind::kEnd;
  char c = text_[at_];
  switch (c) {
    case '{':
      return Kind::kObject;
    case '[':
      return Kind::kArray;
    case '"':
      return Kind::kString;
    case 'n':
      return Kind::kNull;
    case 't':
    case 'f':
      return Kind::kLiteral;
    default:
      return c == '-' || IsDigit(c) ? Kind::kNumber : Kind::kInvalid;
  }
}

bool Scanner::ReadString(std::string& out) {
  return ReadOrSkipString(&out);
}

bool Scanner::ReadOrSkipString(std::string* out) {
  if (Peek() != Kind::kString) return Fail();
  if (out) out->clear();
  // Local pointers in the loop over plain bytes: the bytes read could alias
  // the member `at_`, which would otherwise be stored back on every byte.
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  const char* next = begin + at_ + 1;
  for (;;) {
    const char* run = next;
    next = PlainRunEnd(next, end);
    if (out && next != run) out->append(run, static_cast<std::size_t>(next - run));
    at_ = static_cast<std::size_t>(next - begin);
    if (next == end) return Fail();  // the text ended inside the string
    auto c = static_cast<unsigned char>(*next);
    if (c == '"') {
      ++at_;
      return true;
    }
    if (c < 0x20) return Fail();
    if (!(c >= 0x80 ? ReadRune(out) : ReadEscape(out))) return Fail();
    next = begin + at_;
  }
}

bool Scanner::ReadRune(std::string* out) {
  char32_t rune = 0;
  std::size_t length = base::RuneLength(text_, at_, rune);
  if (length == 0) return false;
  if (out) out->append(text_, at_, length);
  at_ += length;
  return true;
}

bool Scanner::ReadEscape(std::string* out) {
  if (++at_ >= text_.size()) return false;
  char escaped = text_[at_++];
  char32_t unit = 0;
  switch (escaped) {
    case '"':
    case '\\':
    case '/':
      unit = static_cast<char32_t>(escaped);
      break;
    case 'b':
      unit = '\b';
      break;
    case 'f':
      unit = '\f';
      break;
    case 'n':
      unit = '\n';
      break;
    case 'r':
      unit = '\r';
      break;
    case 't':
      unit = '\t';
      break;
    case 'u': {
      auto readHex = [&](char32_t& hex) {
        if (at_ + 4 > text_.size()) return false;
        hex = 0;
        for (int i = 0; i < 4; ++i) {
          int digit = HexValue(text_[at_++]);
          if (digit < 0) return false;
          hex = hex * 16 + static_cast<char32_t>(digit);
        }
        return true;
      };
      if (!readHex(unit)) return false;
      if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a lone low surrogate
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        char32_t low = 0;
        if (at_ + 2 > text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') return false;
        at_ += 2;
        if (!readHex(low) || low < 0xDC00 || low > 0xDFFF) return false;
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
      break;
    }
    default:
      return false;
  }
  if (out) AppendUTF8(*out, unit);
  return true;
}

bool Scanner::ReadNull() {
  if (Peek() != Kind::kNull) return Fail();
  return SkipLiteral("null");
}

bool Scanner::SkipLiteral(std::string_view word) {
  if (text_.substr(at_, word.size()) != word) return Fail();
  at_ += word.size();
  return true;
}

bool Scanner::SkipNumber() {
  if (at_ < text_.size() && text_[at_] == '-') ++at_;
  if (at_ >= text_.size() || !IsDigit(text_[at_])) return Fail();
  if (text_[at_] == '0') {
    ++at_;
  } else {
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
  }
  if (at_ < text_.size() && text_[at_] == '.') {
    ++at_;
    if (at_ >= text_.size() || !IsDigit(text_[at_])) return Fail();
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    if (at_ >= text_.size() || !IsDigit(text_[at_])) return Fail();
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
  }
  return true;
}

bool Scanner::Skip() {
  // Iterative, so that deep nesting cannot exhaust the stack: `open` holds the
  // closing bracket of each container entered.
  std::vector<char> open;
  for (;;) {
    switch (Peek()) {
      case Kind::kObject:
      case Kind::kArray: {
        char close = text_[at_] == '{' ? '}' : ']';
        ++at_;
        if (Consume(close)) break;
        open.push_back(close);
        if (close == '}' && (!ReadOrSkipString(nullptr) || !Consume(':'))) return Fail();
        continue;  // the first member's value or the first element
      }
      case Kind::kString:
        if (!ReadOrSkipString(nullptr)) return false;
        break;
      case Kind::kNumber:
        if (!SkipNumber()) return false;
        break;
      case Kind::kNull:
        if (!SkipLiteral("null")) return false;
        break;
      case Kind::kLiteral:
        if (!SkipLiteral(text_[at_] == 't' ? "true" : "false")) return false;
        break;
      default:
        return Fail();
    }
    // A value is complete: close finished containers, or go on to the next one.
    for (;;) {
      if (open.empty()) return true;
      if (Consume(',')) {
        if (open.back() == '}' && (!ReadOrSkipString(nullptr) || !Consume(':'))) return Fail();
        break;
      }
      if (!Consume(open.back())) return Fail();
      open.pop_back();
    }
  }
}

bool Scanner::AtEnd() {
  SkipBlanks();
  return !failed_ && at_ == text_.size();
}

}  // namespace zorvit::json
