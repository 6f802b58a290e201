/*
 * Keeps one colour decision in file-level state. A user preference is recorded first, and
 * InitColorSupport then combines it with a terminal test of standard output. Each role function
 * wraps text in a bold colour sequence only while that decision is on. Decolorize strips sequences
 * of this shape by matching at each escape byte.
 */
#include "terminal/color.h"

#include <unistd.h>

namespace zorvit::terminal {
namespace {

enum class Asked { kUnset, kOn, kOff };

Asked userAsked = Asked::kUnset;
bool stdoutIsTerminal = false;
bool colorOn = false;

std::size_t Digits(std::string_view text, std::size_t at, std::size_t most) {
  std::size_t count = 0;
  while (count < most && at + count < text.size() && text[at + count] >= '0' &&
         text[at + count] <= '9')
    ++count;
  return count;
}

bool IsFinal(std::string_view text, std::size_t at) {
  return at < text.size() && (text[at] == 'm' || text[at] == '|' || text[at] == 'K');
}

// Length of the colour sequence starting at `at`, or 0. Tries every way the
// pattern can match, as a backtracking regular expression would.
std::size_t SequenceAt(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\x1b[") return 0;
  std::size_t start = at + 2;
  // Longer digit runs are tried first; in ESC[31;1m, first=2 reaches ';', then second=1 ends on
  // 'm', giving length 7.
  for (std::size_t first = Digits(text, start, 2); first >= 1; --first) {
    std::size_t afterFirst = start + first;
    if (afterFirst < text.size() && text[afterFirst] == ';') {
      for (std::size_t second = Digits(text, afterFirst + 1, 2); second >= 1; --second) {
        if (IsFinal(text, afterFirst + 1 + second)) return afterFirst + 1 + second + 1 - at;
      }
    }
    // Without a usable ';' part, the first number alone may end the sequence, as in ESC[0m.
    if (IsFinal(text, afterFirst)) return afterFirst + 1 - at;
  }
  // With no digits, ESC[ followed directly by a final byte, such as ESC[K, still counts.
  return IsFinal(text, start) ? start + 1 - at : 0;
}

}  // namespace

void SetUserAskedForColors(std::string_view value) {
  // Any other value clears an earlier true or false.
  userAsked = value == "true" ? Asked::kOn : value == "false" ? Asked::kOff : Asked::kUnset;
}

void InitColorSupport() {
  // isatty returns 1 only for a terminal, so redirected output counts as no terminal.
  stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  // Even when forced on, the colour primitive itself stays silent off a terminal.
  colorOn = stdoutIsTerminal && userAsked != Asked::kOff;
}

void SetColorEnabledForTesting(bool on) {
  colorOn = on;
}

bool TerminalSupportsColors() {
  return stdoutIsTerminal;
}

std::string ColorizeBold(std::string_view text, int code) {
  if (!colorOn) return std::string(text);
  // Code 31 gives ESC[31;1m before the text and ESC[0m after it.
  return "\x1b[" + std::to_string(code) + ";1m" + std::string(text) + "\x1b[0m";
}

std::string HeaderColor(std::string_view text) {
  return ColorizeBold(text, 97);
}
std::string CommandColor(std::string_view text) {
  return ColorizeBold(text, 33);
}
std::string AdvisoryColor(std::string_view text) {
  return ColorizeBold(text, 33);
}
std::string FailureColor(std::string_view text) {
  return ColorizeBold(text, 31);
}
std::string SuccessColor(std::string_view text) {
  return ColorizeBold(text, 32);
}
std::string EntityNameColor(std::string_view text) {
  return ColorizeBold(text, 36);
}
std::string PromptColor(std::string_view text) {
  return ColorizeBold(text, 36);
}
std::string TableContentHeaderColor(std::string_view text) {
  return ColorizeBold(text, 36);
}
std::string WarningColor(std::string_view text) {
  return ColorizeBold(text, 35);
}

std::string Decolorize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // An escape byte that starts no sequence is copied as an ordinary byte.
    std::size_t length = text[i] == '\x1b' ? SequenceAt(text, i) : 0;
    if (length > 0) {
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace zorvit::terminal
