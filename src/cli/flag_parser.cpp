/*
 * Parses a level's leading flag words into a FlagSet, stopping at the first word that is not a
 * flag, at "--" or at the first error, and keeps the remaining words as positional arguments.
 * Number flags go through a local reader that accepts a sign and base prefixes; switches take an
 * optional boolean after "=". After the words are read, a flag given under two of its names
 * produces a separate twoForms message. RearrangeLeafWords moves a leaf command's flags ahead of
 * its arguments so that this parser, which stops at the first plain word, still sees them.
 */
#include "cli/flag_parser.h"

#include <cerrno>
#include <cstdlib>

#include "base/format.h"
#include "base/result.h"
#include "base/strings.h"

namespace zorvit::cli {
namespace {

// Whole numbers as the flag syntax reads them: an optional sign, then a "0x",
// "0o" or "0b" prefix, a leading 0 for octal, or decimal digits.
base::Result<std::int64_t> ParseNumber(const std::string& text) {
  std::string digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  int base = 10;
  // A prefix needs a digit after it: "0x" alone has size 2, falls to the leading-zero branch as
  // octal, and then fails on 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.erase(0, 2);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'o' || digits[1] == 'O')) {
    base = 8;
    digits.erase(0, 2);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
    base = 2;
    digits.erase(0, 2);
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
    digits.erase(0, 1);
  }
  if (digits.empty()) return base::Error{"parse error"};
  // Each character is checked against the base first, because strtoull would stop at the first bad
  // character without failing; 99 marks anything that is not a digit or letter.
  for (char c : digits) {
    int value = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'z' ? c - 'a' + 10
                : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                       : 99;
    if (value >= base) return base::Error{"parse error"};
  }
  errno = 0;
  unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, base);
  // The negative limit is one larger, so "-9223372036854775808" passes and is negated in unsigned
  // arithmetic to the int64 minimum.
  unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  if (errno == ERANGE || magnitude > limit) return base::Error{"value out of range"};
  return negative ? static_cast<std::int64_t>(0ULL - magnitude)
                  : static_cast<std::int64_t>(magnitude);
}

}  // namespace

ParsedFlags ParseFlags(const std::vector<Flag>& flags, const std::vector<std::string>& words) {
  ParsedFlags parsed{FlagSet(flags), {}, std::nullopt, std::nullopt};
  std::size_t i = 0;
  while (i < words.size()) {
    const std::string& word = words[i];
    // A lone "-" or any word without a leading dash ends the flags and stays an argument.
    if (word.size() < 2 || word[0] != '-') break;
    std::size_t dashes = 1;
    if (word[1] == '-') {
      dashes = 2;
      if (word.size() == 2) {
        ++i;  // "--" ends the flags and is dropped
        break;
      }
    }
    std::string name = word.substr(dashes);
    // Three leading dashes, or "-=x", is a syntax failure rather than an argument.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      parsed.failure = base::Sprintf("bad flag syntax: %s", word);
      break;
    }
    ++i;
    std::optional<std::string> value;
    // The search starts at index 1, so the name keeps at least one character: "-n=5" splits into
    // "n" and "5", and "-n=" gives an empty value.
    if (auto equals = name.find('=', 1); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    int index = parsed.flags.Find(name);
    if (index < 0) {
      parsed.failure = base::Sprintf("flag provided but not defined: -%s", name);
      break;
    }
    const Flag& flag = flags[index];
    if (flag.kind == FlagKind::kSwitch) {
      bool on = true;
      if (value) {
        auto parsedBool = base::ParseBool(*value);
        if (!parsedBool) {
          parsed.failure = base::Sprintf("invalid boolean flag %s: %v", name, "parse error");
          break;
        }
        on = *parsedBool;
      }
      parsed.flags.Set(index, name, "", 0, on);
      continue;
    }
    // Without "=", the next word is taken as the value even when it starts with a dash: "-n -3"
    // gives -3.
    if (!value && i < words.size()) value = words[i++];
    if (!value) {
      parsed.failure = base::Sprintf("flag needs an argument: -%s", name);
      break;
    }
    std::int64_t number = 0;
    if (flag.kind == FlagKind::kNumber) {
      base::Result<std::int64_t> parsedNumber = ParseNumber(*value);
      if (!parsedNumber) {
        parsed.failure =
            base::Sprintf("invalid value %q for flag -%s: %v", *value, name, parsedNumber.error());
        break;
      }
      number = *parsedNumber;
    }
    parsed.flags.Set(index, name, *value, number, false);
  }
  parsed.args.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());

  // A flag given under two of its names is ambiguous.
  for (std::size_t f = 0; f < flags.size() && !parsed.twoForms; ++f) {
    // The loop condition stops at the first flag with two given names, so only one such message is
    // made.
    const auto& seen = parsed.flags.Seen(static_cast<int>(f));
    if (seen.size() < 2) continue;
    std::string earlier, later;
    // Names are walked in declared order and only the first two given ones are paired, the
    // later-declared first: with names "admin-secret, a" both given, the message ends "a
    // admin-secret".
    for (const std::string& name : flags[f].Names()) {
      bool given = false;
      for (const std::string& s : seen) given = given || s == name;
      if (!given) continue;
      if (earlier.empty()) {
        earlier = name;
      } else {
        later = name;
        break;
      }
    }
    parsed.twoForms = "Cannot use two forms of the same flag: " + later + " " + earlier;
  }
  return parsed;
}

std::vector<std::string> RearrangeLeafWords(const std::vector<std::string>& words) {
  std::size_t end = words.size();
  // The "--" is located first so that a flag after it is never moved: ["app","-f","x","--","-y"]
  // becomes ["-f","x","app","--","-y"].
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--") {
      end = i;
      break;
    }
  }
  std::size_t first = end;
  for (std::size_t i = 0; i < end; ++i) {
    if (words[i] != "-" && base::StartsWith(words[i], "-")) {
      first = i;
      break;
    }
  }
  // When nothing before "--" starts with a dash, the words come back unchanged.
  if (first == end) return words;
  std::vector<std::string> out(words.begin() + static_cast<std::ptrdiff_t>(first),
                               words.begin() + static_cast<std::ptrdiff_t>(end));
  out.insert(out.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first));
  out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(end), words.end());
  return out;
}

}  // namespace zorvit::cli
