#include "json/scanner.h"

#include <array>
#include <vector>

#include "base/utf8.h"

namespace zorvit::json {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int hexValue(char c) {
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

void appendUTF8(std::string& out, char32_t rune) {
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

void Scanner::skipBlanks() {
  while (at_ < text_.size()) {
    char c = text_[at_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++at_;
  }
}

bool Scanner::consume(char c) {
  skipBlanks();
  if (at_ < text_.size() && text_[at_] == c) {
    ++at_;
    return true;
  }
  return false;
}

Scanner::Kind Scanner::Peek() {
  skipBlanks();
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
      return c == '-' || isDigit(c) ? Kind::kNumber : Kind::kInvalid;
  }
}

bool Scanner::ReadString(std::string& out) {
  return readString(&out);
}

bool Scanner::readString(std::string* out) {
  if (Peek() != Kind::kString) return fail();
  ++at_;
  if (out) out->clear();
  // Escapes are written through `decoded`, which is thrown away when skipping.
  std::string scratch;
  std::string& decoded = out ? *out : scratch;
  while (at_ < text_.size()) {
    // Copy the plain run up to the next quote, escape or special byte at once.
    std::size_t start = at_;
    while (at_ < text_.size() && kPlain[static_cast<unsigned char>(text_[at_])]) ++at_;
    if (out) out->append(text_, start, at_ - start);
    if (at_ >= text_.size()) break;
    auto c = static_cast<unsigned char>(text_[at_]);
    if (c == '"') {
      ++at_;
      return true;
    }
    if (c < 0x20) return fail();
    if (c >= 0x80) {
      char32_t rune = 0;
      std::size_t length = base::RuneLength(text_, at_, rune);
      if (length == 0) return fail();
      if (out) out->append(text_, at_, length);
      at_ += length;
      continue;
    }
    // An escape.
    if (++at_ >= text_.size()) break;
    char escaped = text_[at_++];
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
        decoded += escaped;
        break;
      case 'b':
        decoded += '\b';
        break;
      case 'f':
        decoded += '\f';
        break;
      case 'n':
        decoded += '\n';
        break;
      case 'r':
        decoded += '\r';
        break;
      case 't':
        decoded += '\t';
        break;
      case 'u': {
        auto readHex = [&](char32_t& unit) {
          if (at_ + 4 > text_.size()) return false;
          unit = 0;
          for (int i = 0; i < 4; ++i) {
            int digit = hexValue(text_[at_++]);
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<char32_t>(digit);
          }
          return true;
        };
        char32_t unit = 0;
        if (!readHex(unit)) return fail();
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail();  // a lone low surrogate
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          char32_t low = 0;
          if (at_ + 2 > text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') return fail();
          at_ += 2;
          if (!readHex(low) || low < 0xDC00 || low > 0xDFFF) return fail();
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUTF8(decoded, unit);
        break;
      }
      default:
        return fail();
    }
  }
  return fail();  // the text ended inside the string
}

bool Scanner::ReadNull() {
  if (Peek() != Kind::kNull) return fail();
  return skipLiteral("null");
}

bool Scanner::skipLiteral(std::string_view word) {
  if (text_.substr(at_, word.size()) != word) return fail();
  at_ += word.size();
  return true;
}

bool Scanner::skipNumber() {
  if (at_ < text_.size() && text_[at_] == '-') ++at_;
  if (at_ >= text_.size() || !isDigit(text_[at_])) return fail();
  if (text_[at_] == '0') {
    ++at_;
  } else {
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
  }
  if (at_ < text_.size() && text_[at_] == '.') {
    ++at_;
    if (at_ >= text_.size() || !isDigit(text_[at_])) return fail();
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    if (at_ >= text_.size() || !isDigit(text_[at_])) return fail();
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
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
        if (consume(close)) break;
        open.push_back(close);
        if (close == '}' && (!readString(nullptr) || !consume(':'))) return fail();
        continue;  // the first member's value or the first element
      }
      case Kind::kString:
        if (!readString(nullptr)) return false;
        break;
      case Kind::kNumber:
        if (!skipNumber()) return false;
        break;
      case Kind::kNull:
        if (!skipLiteral("null")) return false;
        break;
      case Kind::kLiteral:
        if (!skipLiteral(text_[at_] == 't' ? "true" : "false")) return false;
        break;
      default:
        return fail();
    }
    // A value is complete: close finished containers, or go on to the next one.
    for (;;) {
      if (open.empty()) return true;
      if (consume(',')) {
        if (open.back() == '}' && (!readString(nullptr) || !consume(':'))) return fail();
        break;
      }
      if (!consume(open.back())) return fail();
      open.pop_back();
    }
  }
}

bool Scanner::AtEnd() {
  skipBlanks();
  return !failed_ && at_ == text_.size();
}

}  // namespace zorvit::json
