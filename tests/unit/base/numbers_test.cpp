/*
 * Checks that ParseInt takes an optional single sign followed by decimal digits only, across the
 * full int64 range.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

namespace zorvit::base {
namespace {

TEST(ParseIntTest, ReadsASignAndDigitsOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"-+1", std::nullopt},
      {"--1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"0x10", std::nullopt},
      {"abc", std::nullopt},
  };
  // Leading zeros are accepted, a value one past INT64_MAX is refused rather than wrapped, and
  // spaces, dots and hex prefixes fail.
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace zorvit::base
