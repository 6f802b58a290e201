#pragma once
// Go-style message formatting: the verbs %s %d %v %q with widths ("%-32s"),
// precision for texts ("%.3s") and "%%". Misuse is shown in the output the way
// Go shows it ("%!d(MISSING)", "%!(EXTRA string=x)") instead of failing.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorvit::base {

// One argument of a format: a text, a whole number, a real number or a switch.
class FormatArg {
 public:
  using Value = std::variant<std::string, std::int64_t, std::uint64_t, double, bool>;

  FormatArg(std::string_view text) : value_(std::string(text)) {}
  FormatArg(const std::string& text) : value_(text) {}
  FormatArg(const char* text) : value_(std::string(text)) {}
  FormatArg(bool value) : value_(value) {}
  FormatArg(int value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArg(long value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArg(long long value) : value_(static_cast<std::int64_t>(value)) {}
  FormatArg(unsigned value) : value_(static_cast<std::uint64_t>(value)) {}
  FormatArg(unsigned long value) : value_(static_cast<std::uint64_t>(value)) {}
  FormatArg(unsigned long long value) : value_(static_cast<std::uint64_t>(value)) {}
  FormatArg(double value) : value_(value) {}

  const Value& value() const { return value_; }

 private:
  Value value_;
};

// Fills `format` with `args`.
std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args);

template <class... Args>
std::string Sprintf(std::string_view format, const Args&... args) {
  return FormatArgs(format, std::vector<FormatArg>{FormatArg(args)...});
}

// A text in double quotes with Go's backslash escapes (what %q prints).
std::string Quote(std::string_view text);

// A real number in its shortest form that reads back the same, with an
// exponent when the decimal exponent is below -4 or at least 6 (what %v prints,
// 1e+06 for a million).
std::string FormatFloat(double value);

}  // namespace zorvit::base
