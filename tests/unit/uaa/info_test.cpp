#include "uaa/info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zorvit::uaa {
namespace {

TEST(PasscodePromptTest, TheTextOfThePasscodePairOrNothing) {
  const std::string text =
      "Temporary Authentication Code ( Get one at https://login.example.com/passcode )";
  struct Case {
    std::string name;
    std::string body;
    std::optional<std::string> want;
  } cases[] = {
      {"the server's pair [type, text] among the others",
       R"({"app":{"version":"77.10.0"},"prompts":{"username":["text","Email"],)"
       R"("password":["password","Password"],"passcode":["password",")" +
           text + R"("]},"zone_name":"uaa"})",
       text},
      {"member names in another case, as every JSON zorvit reads",
       R"({"Prompts":{"PASSCODE":["password","Code?"]}})", "Code?"},
      {"no external identity provider: no passcode prompt",
       R"({"prompts":{"username":["text","Email"],"password":["password","Password"]}})",
       std::nullopt},
      {"no prompts at all", R"({"app":{"version":"77.10.0"}})", std::nullopt},
      {"an empty text", R"({"prompts":{"passcode":["password",""]}})", std::nullopt},
      {"a text alone, not a pair", R"({"prompts":{"passcode":")" + text + R"("}})", std::nullopt},
      {"a pair whose text is no text", R"({"prompts":{"passcode":["password",7]}})", std::nullopt},
      {"a page for a browser", "<html><body>Welcome!</body></html>", std::nullopt},
      {"an empty body", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PasscodePromptIn(c.body), c.want) << c.name;
  }
}

}  // namespace
}  // namespace zorvit::uaa
