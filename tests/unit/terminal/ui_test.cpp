#include "terminal/ui.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/exit.h"
#include "fakes/fake_ui.h"
#include "terminal/color.h"
#include "terminal/color_guard.h"

namespace zorvit::terminal {
namespace {

// Standard input holding `text`: the read end of a pipe whose writer is closed.
class Input {
 public:
  explicit Input(std::string_view text) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_ = fds[0];
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
  }
  ~Input() { ::close(read_); }
  int fd() const { return read_; }
  // What is still unread.
  std::string Rest() const {
    std::string rest;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(read_, buffer, sizeof buffer)) > 0) rest.append(buffer, got);
    return rest;
  }

 private:
  int read_;
};

class UITest : public ::testing::Test {
 protected:
  std::unique_ptr<UI> MakeUI(std::string_view input) {
    input_ = std::make_unique<Input>(input);
    return NewUI(input_->fd(), out_);
  }

  ColorGuard color_{false};
  std::unique_ptr<Input> input_;
  StringWriter out_;
};

TEST_F(UITest, SayTakesAFormatOnlyWithArguments) {
  auto ui = MakeUI("");
  ui->Say("100% sure");
  ui->Say("%d%% sure of %s", 100, "it");
  ui->Say("%s", "50%");
  EXPECT_EQ(out_.text(), "100% sure\n100% sure of it\n50%\n");
}

TEST_F(UITest, FailedSaysFailedAndTheMessageThenExitsQuietly) {
  auto ui = MakeUI("");
  EXPECT_THROW(ui->Failed("Could not find %s", "x"), base::QuietExit);
  EXPECT_EQ(out_.text(), "FAILED\nCould not find x\n");
}

TEST_F(UITest, CompletionFailureSaysOnlyTheMessageOnStandardError) {
  auto ui = NewCompletionUI(out_);
  ui->Say("candidate");
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(ui->Failed("Could not find %s", "x"), base::QuietExit);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Could not find x\n");
  EXPECT_EQ(out_.text(), "candidate\n");
}

TEST_F(UITest, RoleColoursOfOkWarnAndFailed) {
  ColorGuard color(true);
  auto ui = MakeUI("");
  ui->Ok();
  ui->Warn("careful with %s", "it");
  EXPECT_THROW(ui->Failed("bad"), base::QuietExit);
  EXPECT_EQ(out_.text(), SuccessColor("OK") + "\n" + WarningColor("careful with it") + "\n" +
                             FailureColor("FAILED") + "\nbad\n");
}

TEST_F(UITest, AskReadsExactlyOneLinePerQuestion) {
  auto ui = MakeUI("  first answer \nsecond\nrest");
  EXPECT_EQ(ui->Ask("Name"), "first answer");
  EXPECT_EQ(out_.text(), "\nName> ");
  EXPECT_EQ(ui->Ask("Other"), "second");
  // Nothing beyond the second line was taken from the input.
  EXPECT_EQ(input_->Rest(), "rest");
}

TEST_F(UITest, AskGivesTheEmptyTextWhenInputEndsBeforeALineFeed) {
  auto ui = MakeUI("no line feed");
  EXPECT_EQ(ui->Ask("Name"), "");
  EXPECT_EQ(ui->Ask("Name"), "");
}

TEST_F(UITest, AskColoursOnlyThePromptMark) {
  ColorGuard color(true);
  auto ui = MakeUI("x\n");
  ui->Ask("Name");
  EXPECT_EQ(out_.text(), "\nName" + PromptColor(">") + " ");
}

TEST_F(UITest, Confirm) {
  struct Case {
    const char* input;
    bool want;
  } cases[] = {
      {"y\n", true},  {" YES \n", true}, {"Yes\n", true}, {"ye\n", false},
      {"n\n", false}, {"\n", false},     {"", false},     {"yes", false},  // no line feed
  };
  for (const Case& c : cases) {
    auto ui = MakeUI(c.input);
    EXPECT_EQ(ui->Confirm("Sure?"), c.want) << c.input;
  }
}

TEST_F(UITest, ConfirmDeleteWarnsWhenCancelled) {
  auto ui = MakeUI("no\n");
  EXPECT_FALSE(ui->ConfirmDelete("client", "app-client"));
  EXPECT_EQ(out_.text(), "\nReally delete the client app-client?> Delete cancelled\n");

  out_.Clear();
  ui = MakeUI("y\n");
  EXPECT_TRUE(ui->ConfirmDeleteWithAssociations("user", "bob"));
  EXPECT_EQ(out_.text(), "\nReally delete the user bob and everything associated with it?> ");
}

TEST_F(UITest, ConfirmDeleteColoursTheName) {
  ColorGuard color(true);
  auto ui = MakeUI("\n");
  EXPECT_FALSE(ui->ConfirmDelete("client", "c1"));
  EXPECT_EQ(out_.text(), "\nReally delete the client " + EntityNameColor("c1") + "?" +
                             PromptColor(">") + " " + WarningColor("Delete cancelled") + "\n");
}

TEST_F(UITest, PasswordsAreNotReadWithoutATerminal) {
  auto ui = MakeUI("secret\n");
  EXPECT_EQ(ui->AskForPassword("Password"), "");
  EXPECT_EQ(out_.text(), "");
  EXPECT_EQ(input_->Rest(), "secret\n");
}

TEST_F(UITest, VerifiedPasswordFailsWithoutATerminal) {
  auto ui = MakeUI("secret\nsecret\n");
  EXPECT_THROW(ui->AskForVerifiedPassword("Password"), base::QuietExit);
  EXPECT_EQ(out_.text(), "FAILED\nA password cannot be read: standard input is not a terminal\n");
}

// The verify loop is the interface's own, over any UI's TryAskForPassword:
// shown here over the fake's scripted answers.
TEST(VerifiedPasswordTest, AsksAgainUntilTwoAnswersMatchAndAreNotEmpty) {
  fakes::FakeUI ui({"a", "b", "", "", " c ", "c"});
  EXPECT_EQ(ui.AskForVerifiedPassword("Secret"), "c");
  EXPECT_EQ(ui.PromptTexts(),
            (std::vector<std::string>{"Secret", "Verify Secret", "Secret", "Verify Secret",
                                      "Secret", "Verify Secret"}));
  EXPECT_TRUE(ui.failures.empty());
}

TEST(VerifiedPasswordTest, FailsWithTheReasonWhenEitherAnswerCannotBeRead) {
  for (std::size_t answered : {0, 1, 3}) {
    SCOPED_TRACE(answered);
    fakes::FakeUI ui(std::vector<std::string>(answered, "pw-" + std::to_string(answered)));
    if (answered == 3) ui.answers[1] = "other";
    EXPECT_THROW(ui.AskForVerifiedPassword("Secret"), base::QuietExit);
    EXPECT_EQ(ui.prompts.size(), answered + 1);
    EXPECT_EQ(ui.Output(), "FAILED\nA password cannot be read: standard input has ended\n");
  }
}

TEST_F(UITest, TablePrintsThroughTheUI) {
  auto ui = MakeUI("");
  auto table = ui->Table({"Name", "Value"});
  table->Print();
  table->Print();
  EXPECT_EQ(out_.text(), "Name   Value\n");

  out_.Clear();
  table->Add({"rate", "100%"});
  table->Print();
  EXPECT_EQ(out_.text(), "rate   100%\n");
}

TEST_F(UITest, WriterIsTheOutputStream) {
  auto ui = MakeUI("");
  ui->GetWriter().Write("direct");
  EXPECT_EQ(out_.text(), "direct");
}

}  // namespace
}  // namespace zorvit::terminal
