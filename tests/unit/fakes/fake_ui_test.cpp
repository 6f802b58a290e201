/*
 * Checks that FakeUI records prompts, said lines with and without colour, and Failed messages,
 * answers questions from its queue, and routes tables through what is said.
 */
#include "fakes/fake_ui.h"

#include <gtest/gtest.h>

#include "terminal/color_guard.h"

namespace zorvit::fakes {
namespace {

using terminal::ColorGuard;

TEST(FakeUITest, RecordsWhatIsSaidAndAsked) {
  // Colour is switched on so that said keeps colour sequences while Output stays plain.
  ColorGuard color(true);
  // " y " is trimmed to "y" before ConfirmDelete reads it.
  FakeUI ui({"client-a", " y ", "pw"});
  EXPECT_EQ(ui.Ask("Client ID"), "client-a");
  EXPECT_TRUE(ui.ConfirmDelete("client", "c1"));
  EXPECT_EQ(ui.AskForPassword("Secret"), "pw");
  EXPECT_EQ(ui.Ask("More"), "");  // answers exhausted: ended input
  ui.Say("50% done");
  ui.Warn("careful");
  EXPECT_THROW(ui.Failed("no %s", "luck"), base::QuietExit);

  ASSERT_EQ(ui.prompts.size(), 4u);
  EXPECT_EQ(ui.prompts[2].kind, FakeUI::Kind::kPassword);
  EXPECT_EQ(ui.PromptTexts(),
            (std::vector<std::string>{
                "Client ID", "Really delete the client " + terminal::EntityNameColor("c1") + "?",
                "Secret", "More"}));
  // Failed adds "FAILED" and then its message before throwing.
  EXPECT_EQ(ui.Output(), "50% done\ncareful\nFAILED\nno luck\n");
  EXPECT_EQ(ui.said[1], terminal::WarningColor("careful"));
  EXPECT_EQ(ui.failures, std::vector<std::string>{"no luck"});
}

TEST(FakeUITest, SpentAnswersReadAsEndedInputToPasswordQuestions) {
  FakeUI ui({"", "pw"});
  // An empty answer is an answer.
  EXPECT_EQ(*ui.TryAskForPassword("Secret"), "");
  EXPECT_EQ(ui.AskForPassword("Secret"), "pw");
  EXPECT_EQ(ui.TryAskForPassword("Secret").error(),
            "A password cannot be read: standard input has ended");
  // AskForPassword turns the ended-input error into the empty text.
  EXPECT_EQ(ui.AskForPassword("Secret"), "");
  // Each question is recorded, answered or not, as the real UI shows each prompt.
  EXPECT_EQ(ui.prompts.size(), 4u);
  EXPECT_EQ(ui.prompts[3].kind, FakeUI::Kind::kPassword);
}

TEST(FakeUITest, TablesAreSaid) {
  FakeUI ui;
  auto table = ui.Table({"Name", "Value"});
  table->Add({"a", "1"});
  table->Print();
  // The printed table lands in what is said, so Output shows its header and row.
  EXPECT_EQ(ui.Output(), "Name   Value\na      1\n");
}

}  // namespace
}  // namespace zorvit::fakes
