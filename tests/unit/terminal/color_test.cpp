/*
 * Tests the colour role functions and Decolorize, which removes terminal escape sequences from
 * text. ColorGuard turns colouring on or off for one test and back off when the test ends.
 */
#include "terminal/color.h"

#include <gtest/gtest.h>

#include "terminal/color_guard.h"

namespace zorvit::terminal {
namespace {

TEST(ColorTest, DecolorizeRemovesRoleColours) {
  ColorGuard color(true);
  // With colour on, each role must change its text, and Decolorize must give back exactly the
  // original.
  for (auto role : {HeaderColor, CommandColor, AdvisoryColor, FailureColor, SuccessColor,
                    EntityNameColor, PromptColor, TableContentHeaderColor, WarningColor}) {
    std::string coloured = role("some text");
    EXPECT_NE(coloured, "some text");
    EXPECT_EQ(Decolorize(coloured), "some text");
  }
  // Empty text still gets both the opening and the closing sequence.
  EXPECT_EQ(EntityNameColor(""), "\x1b[36;1m\x1b[0m");
}

TEST(ColorTest, Decolorize) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"plain text", "plain text"},
      {"\x1b[36;1mname\x1b[0m", "name"},
      {"a\x1b[Kb\x1b[m", "ab"},
      {"\x1b[1|x", "x"},
      // Numbers of three digits are not colour sequences.
      {"\x1b[100mx", "\x1b[100mx"},
      {"\x1b[1;100mx", "\x1b[1;100mx"},
  };
  // Sequences whose numbers have one or two digits, or none, are removed whatever ends them, as
  // the K and | endings show.
  for (const Case& c : cases) EXPECT_EQ(Decolorize(c.text), c.want) << c.text;
}

TEST(ColorTest, RoleFunctionsLeaveTextAloneWhenColourIsOff) {
  // With colour off, role functions return their text unchanged.
  ColorGuard color(false);
  EXPECT_EQ(HeaderColor("x"), "x");
  EXPECT_EQ(FailureColor("FAILED"), "FAILED");
}

}  // namespace
}  // namespace zorvit::terminal
