/*
 * Tests the target and targets commands against a FakeTargets by the calls they make on it. The
 * target command takes an optional row number, and the targets command lists every target. Both
 * the UI and the targets global are replaced for each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/flag_parser.h"
#include "commands/uaa/subcommands.h"
#include "fakes/fake_targets.h"
#include "fakes/fake_ui.h"
#include "global/global.h"

namespace zorvit::commands::uaa {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TargetCommandsTest : public ::testing::Test {
 protected:
  TargetCommandsTest()
      : ui_(global::UI, std::make_unique<fakes::FakeUI>()),
        targets_(uaac::Targets, std::make_unique<fakes::FakeTargets>()) {}

  fakes::FakeUI& ui() { return static_cast<fakes::FakeUI&>(*global::UI); }
  fakes::FakeTargets& targets() { return static_cast<fakes::FakeTargets&>(*uaac::Targets); }

  // The before step's error, else the action's.
  cli::StepResult run(const cli::Command& command, const std::vector<std::string>& words) {
    // Flags are parsed from the words as given, without the leaf-word rearranging RunLeafCommand
    // does. A failing before step stops the action from running.
    cli::ParsedFlags parsed = cli::ParseFlags(command.flags, words);
    cli::Context context(app_, parsed.flags, parsed.args, nullptr, false);
    context.SetCommand(&command);
    if (command.before) {
      if (cli::StepResult before = command.before(context); !before.ok()) return before;
    }
    return command.action(context);
  }

 private:
  base::ScopedReplace<terminal::UI> ui_;
  base::ScopedReplace<uaac::TargetsInterface> targets_;
  cli::App app_;
};

// A leading "+" is accepted, and zero, negative and too-large row numbers are passed on to
// SetCurrentForID unchecked. The "--" ends the flags, so "-3" is read as the argument.
// PrintCurrent follows in every case.
TEST_F(TargetCommandsTest, TargetSelectsTheRowThenShowsTheCurrentTarget) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> calls;
  } cases[] = {
      {{}, {"PrintCurrent"}},
      {{"1"}, {"SetCurrentForID 1", "PrintCurrent"}},
      {{"+2"}, {"SetCurrentForID 2", "PrintCurrent"}},
      {{"0"}, {"SetCurrentForID 0", "PrintCurrent"}},
      {{"--", "-3"}, {"SetCurrentForID -3", "PrintCurrent"}},
      {{"99"}, {"SetCurrentForID 99", "PrintCurrent"}},
  };
  for (const Case& c : cases) {
    targets().calls.clear();
    EXPECT_TRUE(run(TargetCommand(), c.words).ok());
    EXPECT_EQ(targets().calls, c.calls);
  }
}

TEST_F(TargetCommandsTest, TargetRefusesAnIDThatIsNoWholeNumber) {
  // An empty word, a padded number, a fraction and a number past int64 all report "Invalid ID."
  // and throw QuietExit, and no call reaches the targets.
  for (const char* word : {"abc", "1.5", " 1", "", "99999999999999999999"}) {
    ui().failures.clear();
    EXPECT_THROW(run(TargetCommand(), {word}), base::QuietExit) << word;
    EXPECT_THAT(ui().failures, ElementsAre("Invalid ID.")) << word;
  }
  EXPECT_THAT(targets().calls, IsEmpty());
}

// A second argument is refused with "Incorrect Usage" and status 1 before any call reaches the
// targets.
TEST_F(TargetCommandsTest, TargetTakesAtMostOneArgument) {
  cli::StepResult error = run(TargetCommand(), {"1", "2"});
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().message, "Incorrect Usage");
  EXPECT_EQ(error.error().status, 1);
  EXPECT_THAT(targets().calls, IsEmpty());
}

TEST_F(TargetCommandsTest, TargetsListsAndIgnoresArguments) {
  EXPECT_TRUE(run(TargetsCommand(), {"any", "words"}).ok());
  EXPECT_THAT(targets().calls, ElementsAre("PrintAll"));
}

}  // namespace
}  // namespace zorvit::commands::uaa
