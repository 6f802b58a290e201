#include "trace/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zorvit::trace {
namespace {

using Words = std::vector<std::string>;

// A program whose second argument is a password.
void secondIsPassword(Words& words, HiddenValues& hidden) {
  if (words.size() > 2) HideWordFrom(words[2], 0, hidden);
}

TEST(CommandLineTest, EveryWordGetsTheGenericRulesAndADeclaredProgramItsOwn) {
  DeclareOwnSecrets("vault-cli", &secondIsPassword);
  HiddenValues hidden;
  Words shown = MaskCommandLine({"/opt/bin/vault-cli", "login", "s3cret-pw", "-H",
                                 "X-Api-Key: k3y-value", "https://u:url-pw@h/x?token=t0ken"},
                                &hidden);
  EXPECT_EQ(shown, (Words{"/opt/bin/vault-cli", "login", "[PRIVATE DATA HIDDEN]", "-H",
                          "X-Api-Key: [PRIVATE DATA HIDDEN]",
                          "https://[PRIVATE DATA HIDDEN]@h/x?token=[PRIVATE DATA HIDDEN]"}));
  for (const char* secret : {"s3cret-pw", "k3y-value", "url-pw", "t0ken"}) {
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), secret), hidden.end()) << secret;
  }
  // Another program has only the generic rules; the program's own word is kept.
  EXPECT_EQ(MaskCommandLine({"other", "login", "s3cret-pw", "--token=t"}),
            (Words{"other", "login", "s3cret-pw", "--token=[PRIVATE DATA HIDDEN]"}));
}

TEST(CommandLineTest, FlagValuesAreHiddenApartOrAfterAnEqualsSignWithinTheRangeGiven) {
  HiddenValues hidden;
  Words words{"zorvit", "-a", "one", "--a", "two", "-a=three", "--a=", "-b", "x", "-a"};
  HideFlagValues(words, {"a"}, 1, words.size(), hidden);
  EXPECT_EQ(words, (Words{"zorvit", "-a", "[PRIVATE DATA HIDDEN]", "--a", "[PRIVATE DATA HIDDEN]",
                          "-a=[PRIVATE DATA HIDDEN]", "--a=", "-b", "x", "-a"}));
  EXPECT_EQ(hidden, (HiddenValues{"one", "two", "three"}));

  Words bounded{"zorvit", "cf", "-a", "kept"};
  HideFlagValues(bounded, {"a"}, 1, 2, hidden);
  EXPECT_EQ(bounded, (Words{"zorvit", "cf", "-a", "kept"}));
}

}  // namespace
}  // namespace zorvit::trace
