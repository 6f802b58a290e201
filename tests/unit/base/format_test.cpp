/*
 * Checks that Sprintf follows Go's fmt verbs, padding and error forms, and that FormatFloat writes
 * the shortest %g form.
 */
#include "base/format.h"

#include <gtest/gtest.h>

namespace zorvit::base {
namespace {

TEST(FormatTest, Verbs) {
  struct Case {
    // got is formatted when the array is built; the loop only compares it with want.
    std::string got, want;
  } cases[] = {
      {Sprintf("%s and %d", "a", 42), "a and 42"},
      {Sprintf("%-32s%d", "orgs-timeout", 2592000), "orgs-timeout                    2592000"},
      {Sprintf("%v %v %v", "x", -3, true), "x -3 true"},
      {Sprintf("100%%"), "100%"},
      {Sprintf("%q", "a\"b\\c\n\x01"), R"("a\"b\\c\n\x01")"},
      {Sprintf("%q", "日本\u2028"), "\"日本\\u2028\""},
      {Sprintf("%q", std::string("\xff")), R"("\xff")"},
      {Sprintf("%5d|%-4s|%.2s", 7, "ab", "xyz"), "    7|ab  |xy"},
      {Sprintf("%d %s"), "%!d(MISSING) %!s(MISSING)"},
      {Sprintf("%d", "x"), "%!d(string=x)"},
      {Sprintf("a", 1, "b"), "a%!(EXTRA int=1, string=b)"},
      {Sprintf("tail %"), "tail %!(NOVERB)"},
      // A width or precision beyond a million ends the format, as in Go.
      {Sprintf("a%5555555555555555555v|b", "x"), "a%!(NOVERB)%!(EXTRA string=x)"},
      {Sprintf("a%.10000010s|b", "x"), "a%!(NOVERB)%!(EXTRA string=x)"},
      {std::to_string(Sprintf("%10000009d", 7).size()), "10000009"},
  };
  // The cases pin the width limit: a width of 10000009 is still honoured, with 7 padded to that
  // length, while a precision of 10000010 ends the format.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Exponent form starts at 1e6 and below 0.0001, with at least two exponent digits.
TEST(FormatTest, Floats) {
  EXPECT_EQ(FormatFloat(1e6), "1e+06");
  EXPECT_EQ(FormatFloat(123456), "123456");
  EXPECT_EQ(FormatFloat(1.5), "1.5");
  EXPECT_EQ(FormatFloat(0.0001), "0.0001");
  EXPECT_EQ(FormatFloat(0.00001), "1e-05");
  EXPECT_EQ(FormatFloat(-2.25e-7), "-2.25e-07");
  EXPECT_EQ(FormatFloat(0), "0");
}

}  // namespace
}  // namespace zorvit::base
