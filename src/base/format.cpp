/*
 * Fills a format text with arguments the way Go's fmt does for %s, %d, %v and %q. FormatArgs walks
 * the format once, reads the flags, width and precision of each % into a Directive, and hands each
 * verb with the next argument to FormatOne. FormatOne chooses the text and passes it to Pad for
 * the width. Misuse is written into the output instead of failing: an argument that is missing, a
 * % with no verb letter after it, a verb the argument cannot take, and arguments that are left
 * over. Quote and FormatFloat give the %q form of texts and the %v form of real numbers.
 */
#include "base/format.h"

#include "base/utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zorvit::base {
namespace {

// Widths and precisions stop being read beyond this (Go's limit), long
// before they would overflow or ask for gigabytes of padding.
constexpr int kMaxWidth = 1000000;

// The settings of one % directive. A width or precision of -1 means none was given, and a bare "."
// sets precision to 0.
struct Directive {
  bool minus = false;
  bool plus = false;
  bool zero = false;
  bool space = false;
  bool sharp = false;
  int width = -1;
  int precision = -1;
};

// Gives Go's type name for each alternative of FormatArg::Value, in the variant's order, for use
// in the EXTRA and bad-verb texts. Index 4, bool, is the default case.
std::string TypeName(const FormatArg::Value& value) {
  switch (value.index()) {
    case 0:
      return "string";
    case 1:
      return "int";
    case 2:
      return "uint";
    case 3:
      return "float64";
    default:
      return "bool";
  }
}

// Gives the %v text of a value: a text unchanged, whole numbers in decimal, real numbers through
// FormatFloat, and switches as true or false.
std::string NaturalText(const FormatArg::Value& value) {
  if (auto text = std::get_if<std::string>(&value)) return *text;
  if (auto number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (auto number = std::get_if<std::uint64_t>(&value)) return std::to_string(*number);
  if (auto number = std::get_if<double>(&value)) return FormatFloat(*number);
  return std::get<bool>(value) ? "true" : "false";
}

std::string Pad(std::string text, const Directive& directive, bool numeric) {
  // Width counts characters, not bytes, as Go does.
  int length = 0;
  // Counts only the bytes that are not UTF-8 continuation bytes (10xxxxxx). So "é", which is two
  // bytes, counts as one.
  for (unsigned char c : text) length += (c & 0xC0) != 0x80;
  // A width of -1 (none given), or a text that is already that wide, leaves the text as it is.
  if (directive.width <= length) return text;
  std::size_t fill = static_cast<std::size_t>(directive.width - length);
  if (directive.minus) return text + std::string(fill, ' ');
  // Zero padding goes after the sign. For "-5" at %05d the length is 2, so fill is 3 and the
  // result is "-0005". Texts are always padded with spaces.
  if (directive.zero && numeric) {
    std::size_t sign = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    return text.substr(0, sign) + std::string(fill, '0') + text.substr(sign);
  }
  return std::string(fill, ' ') + text;
}

// Go's form for a verb the value cannot take: %d on the text x gives %!d(string=x).
std::string BadVerb(char verb, const FormatArg::Value& value) {
  return std::string("%!") + verb + "(" + TypeName(value) + "=" + NaturalText(value) + ")";
}

std::string FormatOne(char verb, const Directive& directive, const FormatArg::Value& value) {
  bool isText = std::holds_alternative<std::string>(value);
  // Indexes 1 and 2 are the int64 and uint64 alternatives.
  bool isInteger = value.index() == 1 || value.index() == 2;
  switch (verb) {
    case 's':
    case 'v': {
      // %v accepts any value, while %s accepts only texts.
      if (verb == 's' && !isText) return BadVerb(verb, value);
      std::string text = NaturalText(value);
      if (isText && directive.precision >= 0) {
        // Precision cuts a text to that many characters.
        std::size_t end = 0;
        int seen = 0;
        // Each step moves past one lead byte and its continuation bytes. So %.2s of "héllo" keeps
        // "hé", which is 3 bytes.
        while (end < text.size() && seen < directive.precision) {
          ++end;
          while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
          ++seen;
        }
        text.resize(end);
      }
      // Under %+v a "+" is put before a non-negative whole number. Here text is never empty,
      // because a number's decimal form has at least one digit.
      if (directive.plus && isInteger && text[0] != '-') text = "+" + text;
      return Pad(text, directive, !isText);
    }
    case 'd': {
      if (!isInteger) return BadVerb(verb, value);
      std::string text = NaturalText(value);
      // Plus wins over space: %+ d of 7 gives "+7", and % d of 7 gives " 7".
      if (text[0] != '-') {
        if (directive.plus)
          text = "+" + text;
        else if (directive.space)
          text = " " + text;
      }
      return Pad(text, directive, true);
    }
    case 'q': {
      if (!isText) return BadVerb(verb, value);
      // The quoted text is padded with spaces only, never zeros.
      return Pad(Quote(std::get<std::string>(value)), directive, false);
    }
    default:
      return BadVerb(verb, value);
  }
}

// Printable in the sense of Go's unicode.IsPrint, close enough for messages:
// control, format, separator (other than the ASCII space) and private-use
// characters are escaped.
bool IsPrintable(char32_t rune) {
  if (rune < 0x20 || (rune >= 0x7F && rune <= 0xA0) || rune == 0xAD) return false;
  if (rune == 0x1680 || rune == 0x3000 || rune == 0xFEFF) return false;
  if ((rune >= 0x2000 && rune <= 0x200F) || (rune >= 0x2028 && rune <= 0x202F)) return false;
  if (rune >= 0x205F && rune <= 0x206F) return false;
  if ((rune >= 0xE000 && rune <= 0xF8FF) || rune >= 0xF0000) return false;
  if ((rune >= 0xFFF9 && rune <= 0xFFFB) || rune == 0xFFFE || rune == 0xFFFF) return false;
  return true;
}

}  // namespace

std::string Quote(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    char32_t rune = 0;
    // A length of 0 is taken to mean a byte that does not start valid UTF-8. Otherwise rune holds
    // the code point and length its byte count.
    std::size_t length = RuneLength(text, i, rune);
    if (length == 0) {
      length = 1;  // a byte that is not UTF-8 is shown as \xHH
      unsigned char c = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (rune == '"' || rune == '\\') {
      out += '\\';
      out += static_cast<char>(rune);
    } else if (IsPrintable(rune)) {
      // Printable characters are copied as their own bytes, without being encoded again.
      out.append(text.substr(i, length));
    } else {
      switch (rune) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default: {
          char buffer[16];
          if (rune < 0x80)
            std::snprintf(buffer, sizeof buffer, "\\x%02lx", static_cast<unsigned long>(rune));
          else if (rune < 0x10000)
            std::snprintf(buffer, sizeof buffer, "\\u%04lx", static_cast<unsigned long>(rune));
          else
            std::snprintf(buffer, sizeof buffer, "\\U%08lx", static_cast<unsigned long>(rune));
          out += buffer;
        }
      }
    }
    i += length;
  }
  return out + "\"";
}

// Starts from the shortest scientific form that to_chars gives. It splits that into sign, digits
// without the point and decimal exponent, and then writes either e-notation or plain decimals.
std::string FormatFloat(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char buffer[64];
  // Shortest digits that read back to the same value.
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)error;
  std::string scientific(buffer, end);
  auto e = scientific.find('e');
  int exponent = std::stoi(scientific.substr(e + 1));
  std::string mantissa = scientific.substr(0, e);
  bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  std::string out;
  // 1234567 becomes 1.234567e+06, and 0.00001 becomes 1e-05, because the exponent always has at
  // least two digits.
  if (exponent < -4 || exponent >= 6) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
  } else if (exponent < 0) {
    out = "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "." +
          digits.substr(static_cast<std::size_t>(exponent) + 1);
  }
  return negative ? "-" + out : out;
}

std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  // The index of the next argument to use. Every verb except %% takes one argument.
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    Directive directive;
    ++i;
    for (; i < format.size(); ++i) {
      char flag = format[i];
      if (flag == '-')
        directive.minus = true;
      else if (flag == '+')
        directive.plus = true;
      else if (flag == '0')
        directive.zero = !directive.minus;
      else if (flag == ' ')
        directive.space = true;
      else if (flag == '#')
        directive.sharp = true;
      else
        break;
    }
    // Writes target only when at least one digit is there. Before each multiply target is at most
    // kMaxWidth, so it stays near 10 million and an int does not overflow.
    auto readNumber = [&](int& target) {
      if (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        target = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
          if (target > kMaxWidth) {
            // A runaway number: like Go, give up on the rest of the format.
            i = format.size();
            return;
          }
          target = target * 10 + (format[i] - '0');
          ++i;
        }
      }
    };
    readNumber(directive.width);
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A "." with no digits means precision 0, so %.s prints an empty text.
      directive.precision = 0;
      readNumber(directive.precision);
    }
    // A % at the end, or one whose flags and numbers run to the end, has no verb. Nothing after it
    // is formatted.
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = format[i];
    // %% takes no argument, and any flags or width before it are dropped.
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next >= args.size()) {
      // Formatting goes on after a missing argument, so each later verb also reports MISSING.
      out += std::string("%!") + verb + "(MISSING)";
      continue;
    }
    out += FormatOne(verb, directive, args[next++].value());
  }
  // Arguments left over are listed after the text: Sprintf("%d", 1, "x") gives 1%!(EXTRA
  // string=x).
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (std::size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += TypeName(args[k].value()) + "=" + NaturalText(args[k].value());
    }
    out += ")";
  }
  return out;
}

}  // namespace zorvit::base
