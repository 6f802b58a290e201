/*
 * Decodes one UTF-8 sequence from its lead byte, which sets the length and the allowed range of
 * the first continuation byte; each later continuation byte must lie in 0x80 to 0xBF and adds six
 * bits, and `at` must be below text.size().
 */
#include "base/utf8.h"

namespace zorvit::base {

std::size_t RuneLength(std::string_view text, std::size_t at, char32_t& rune) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) {
    rune = lead;
    return 1;
  }
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    rune = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    rune = lead & 0x0F;
    // These narrower first ranges reject overlong forms after E0 and F0, surrogates after ED and
    // code points above U+10FFFF after F4; for example E0 A0 80 yields U+0800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    rune = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(at + i);
    if (next < low || next > high) return 0;
    low = 0x80;
    high = 0xBF;
    rune = (rune << 6) | (next & 0x3F);
  }
  return length;
}

}  // namespace zorvit::base
