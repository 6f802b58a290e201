/*
 * Tests the crash report. CrashDialog lays out the report text, DisplayCrashDialog says it through
 * the UI with the failure's message, and HandlePanics turns a run into an exit status and reports
 * only real crashes. IndentTrace and StackTrace start every line with a tab.
 */
#include "crash/panic_printer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/exit.h"
#include "base/strings.h"
#include "crash/stack_trace.h"
#include "fakes/fake_ui.h"

namespace zorvit::crash {
namespace {

// The full report for the values used in these tests. Its Error text is swapped per case in the
// display test, and its trace lines are already indented.
const char kReport[] =
    "\n"
    "Something unexpected happened. This is a bug in Zorvit CLI.\n"
    "\n"
    "Please update to the latest cli and try the command again:\n"
    "https://install.test\n"
    "\n"
    "Please create an issue at: https://issues.test\n"
    "\n"
    "Include the below information when creating the issue:\n"
    "\n"
    "Command\n"
    "zorvit uaa get-client c1\n"
    "\n"
    "CLI Version\n"
    "zorvit-labs-1.2.3-beta\n"
    "\n"
    "Error\n"
    "it broke at 100%\n"
    "\n"
    "Stack Trace\n"
    "\tframe one\n"
    "\tframe two\n"
    "\n"
    "Your Platform Details\n"
    "e.g. Mac OS X 10.11, Windows 8.1 64-bit, Ubuntu 14.04.3 64-bit\n"
    "\n"
    "Shell\n"
    "e.g. Terminal, iTerm, Powershell, Cygwin, gnome-terminal, terminator\n";

class PanicPrinterTest : public ::testing::Test {
 protected:
  fakes::FakeUI ui_;
  PanicPrinter printer_{"Zorvit CLI", "zorvit-labs-1.2.3-beta", "https://install.test",
                        "https://issues.test", ui_};
};

// Catches the thrown value again so that a test gets the exception_ptr a catch-all handler would
// see.
template <class T>
std::exception_ptr Thrown(T value) {
  try {
    throw value;
  } catch (...) {
    return std::current_exception();
  }
}

TEST_F(PanicPrinterTest, CrashDialogLayout) {
  EXPECT_EQ(CrashDialog("Zorvit CLI", "zorvit-labs-1.2.3-beta", "https://install.test",
                        "https://issues.test", "it broke at 100%", "zorvit uaa get-client c1",
                        IndentTrace("frame one\nframe two")),
            kReport);
}

// The message is what() of a std::exception, or the text of a thrown std::string or C string. Any
// other type, ExitRequest included, gives "An unexpected type of error".
TEST_F(PanicPrinterTest, DisplaySaysTheReportWithTheFailuresMessage) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    std::string message;
  } cases[] = {
      {"exception", Thrown(std::runtime_error("it broke at 100%")), "it broke at 100%"},
      {"string", Thrown(std::string("it broke at 100%")), "it broke at 100%"},
      {"C string", Thrown("it broke at 100%"), "it broke at 100%"},
      {"number", Thrown(42), "An unexpected type of error"},
      {"exit request", Thrown(base::ExitRequest(3)), "An unexpected type of error"},
  };
  for (const Case& c : cases) {
    // A fresh UI for each case, so `said` holds only that case's report.
    fakes::FakeUI ui;
    PanicPrinter printer{"Zorvit CLI", "zorvit-labs-1.2.3-beta", "https://install.test",
                         "https://issues.test", ui};
    printer.DisplayCrashDialog(c.failure, "zorvit uaa get-client c1", "\tframe one\n\tframe two");
    std::string want = kReport;
    // 16 is the length of "it broke at 100%", so only the Error section is replaced.
    want.replace(want.find("it broke at 100%"), 16, c.message);
    // Said unchanged as one message: the "%" stays.
    ASSERT_EQ(ui.said.size(), 1u) << c.name;
    EXPECT_EQ(ui.said[0], want) << c.name;
  }
}

// No failure and QuietExit say nothing. So does a thrown string of exactly this text, while the
// string case above with other text is reported.
TEST_F(PanicPrinterTest, DisplaySaysNothingForNoFailureOrTheQuietExit) {
  printer_.DisplayCrashDialog(nullptr, "zorvit", "\ttrace");
  printer_.DisplayCrashDialog(Thrown(base::QuietExit()), "zorvit", "\ttrace");
  printer_.DisplayCrashDialog(Thrown(std::string("This shouldn't print anything")), "zorvit",
                              "\ttrace");
  EXPECT_TRUE(ui_.said.empty());
}

// The run's own status passes through, an ExitRequest gives its status and QuietExit gives 1, all
// without a report.
TEST_F(PanicPrinterTest, HandlePanicsStatuses) {
  struct Case {
    const char* name;
    std::function<int()> run;
    int status;
  } cases[] = {
      {"normal end", [] { return 0; }, 0},
      {"status of the run", [] { return 7; }, 7},
      {"exit request", []() -> int { throw base::ExitRequest(3); }, 3},
      {"quiet exit", []() -> int { throw base::QuietExit(); }, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HandlePanics(printer_, "zorvit x", c.run), c.status) << c.name;
    EXPECT_TRUE(ui_.said.empty()) << c.name;
  }
}

// An uncaught exception gives status 1 and exactly one report, holding the command, the version,
// the message and a real trace.
TEST_F(PanicPrinterTest, HandlePanicsReportsACrashWithAnIndentedTrace) {
  int status = HandlePanics(printer_, "zorvit create-service a b",
                            []() -> int { throw std::logic_error("invariant broken"); });
  EXPECT_EQ(status, 1);
  ASSERT_EQ(ui_.said.size(), 1u);
  const std::string& report = ui_.said[0];
  EXPECT_NE(report.find("Command\nzorvit create-service a b\n"), std::string::npos);
  EXPECT_NE(report.find("CLI Version\nzorvit-labs-1.2.3-beta\n"), std::string::npos);
  EXPECT_NE(report.find("Error\ninvariant broken\n"), std::string::npos);

  // 12 is the length of "Stack Trace\n", so the slice starts at the first trace line and ends
  // before the blank line that follows the trace.
  std::size_t start = report.find("Stack Trace\n") + 12;
  std::size_t end = report.find("\n\nYour Platform Details");
  ASSERT_LT(start, end);
  std::vector<std::string> lines = base::Split(report.substr(start, end - start), "\n");
  EXPECT_GT(lines.size(), 1u);
  for (const std::string& line : lines) EXPECT_TRUE(base::StartsWith(line, "\t")) << line;
}

TEST(StackTraceTest, IndentsEveryLine) {
  // A tab goes at the start and after every newline, so a trailing newline leaves a lone tab and
  // an empty trace gives "\t".
  EXPECT_EQ(IndentTrace("a\nb\n"), "\ta\n\tb\n\t");
  EXPECT_EQ(IndentTrace(""), "\t");

  std::string trace = StackTrace();
  ASSERT_TRUE(base::StartsWith(trace, "\t"));
  for (std::size_t at = trace.find('\n'); at != std::string::npos; at = trace.find('\n', at + 1))
    EXPECT_EQ(trace[at + 1], '\t');
  // Bounds the size of the live trace at 1 MiB.
  EXPECT_LT(trace.size(), 1024u * 1024u);
}

}  // namespace
}  // namespace zorvit::crash
