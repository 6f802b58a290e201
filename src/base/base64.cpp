/*
 * Encodes bytes as base64, either in the standard alphabet with padding or in the URL-safe one
 * without, and decodes only the URL-safe form. Encode packs each three bytes into a 24-bit value
 * and emits four 6-bit digits. DecodeBase64URL reverses this four characters at a time, using
 * URLValue.
 */
#include "base/base64.h"

namespace zorvit::base {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Encode(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(value >> shift) & 0x3F];
  }
  // Example: 4 bytes leave rest 1, which gives two digits; with padding, "==" follows, since 3 - 1
  // = 2.
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(value >> 18) & 0x3F];
    out += alphabet[(value >> 12) & 0x3F];
    if (rest == 2) out += alphabet[(value >> 6) & 0x3F];
    if (pad) out.append(3 - rest, '=');
  }
  return out;
}

// Maps a URL-alphabet character to its 6-bit value, and gives -1 for anything else, including '+',
// '/' and '='.
int URLValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  return Encode(bytes, kStandard, true);
}

std::string EncodeBase64URL(std::string_view bytes) {
  return Encode(bytes, kURL, false);
}

base::Result<std::string> DecodeBase64URL(std::string_view text) {
  base::Error invalid{"illegal base64 data"};
  if (text.size() % 4 != 0) return invalid;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::string_view quantum = text.substr(i, 4);
    bool last = i + 4 == text.size();
    // Padding may only end the text: "xx==" or "xxx=".
    std::size_t padding = 0;
    // An '=' at index 2 followed by a non-'=' at index 3 is not counted as padding, so URLValue
    // rejects it. An '=' in an earlier quantum fails the same way.
    if (last && quantum[3] == '=') padding = quantum[2] == '=' ? 2 : 1;
    unsigned value = 0;
    for (std::size_t j = 0; j < 4 - padding; ++j) {
      int digit = URLValue(quantum[j]);
      if (digit < 0) return invalid;
      value |= static_cast<unsigned>(digit) << (18 - 6 * j);
    }
    // Two padding characters leave one byte and one leaves two. Low bits that the padding would
    // have filled are dropped, not checked.
    out += static_cast<char>(value >> 16);
    if (padding < 2) out += static_cast<char>((value >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(value & 0xFF);
  }
  return out;
}

}  // namespace zorvit::base
