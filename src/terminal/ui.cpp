#include "terminal/ui.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "base/exit.h"
#include "base/result.h"
#include "base/strings.h"
#include "terminal/color.h"
#include "terminal/prompt_signals.h"
#include "terminal/table.h"
#include "terminal/tee_printer.h"

namespace zorvit::terminal {
namespace {

// One line up to and including its line feed, read a byte at a time so that
// nothing after it is taken from the stream: the next question gets the next
// line also when the input is a pipe or a file of answers. Nothing when the
// input ends or fails before a line feed, or when one of `signals` comes.
std::optional<std::string> ReadLine(int fd, PromptSignals* signals = nullptr) {
  std::string line;
  for (;;) {
    if (signals != nullptr && !signals->WaitReadable(fd)) return std::nullopt;
    char c;
    ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    line += c;
    if (c == '\n') return line;
  }
}

bool AskToDelete(UI& ui, std::string_view format, std::string_view kind, std::string_view name) {
  bool yes = ui.Confirm(base::Sprintf(format, kind, EntityNameColor(name)));
  if (!yes) ui.Warn("Delete cancelled");
  return yes;
}

class TerminalUI : public UI {
 public:
  // `failures` receives a failure's message alone; without it the failure is
  // said like everything else, after "FAILED".
  TerminalUI(int input, Writer& output, Writer* failures = nullptr)
      : stdin_(input), stdout_(output), printer_(output), failures_(failures) {}

  std::string Ask(std::string_view prompt) override {
    return AskLine(prompt).value_or(std::string());
  }

  // Asks with echo off. Ctrl-C (or SIGTERM, SIGHUP) meanwhile turns echo
  // back on before the run ends with 128 + the signal's number.
  base::Result<std::string> TryAskForPassword(std::string_view prompt) override {
    termios found;
    if (::tcgetattr(stdin_, &found) != 0)
      return base::Error{"A password cannot be read: standard input is not a terminal"};
    termios quiet = found;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    PromptSignals signals;
    bool echoOff = ::tcsetattr(stdin_, TCSANOW, &quiet) == 0;
    std::optional<std::string> answer;
    if (echoOff) answer = AskLine(prompt, &signals);
    SayText("");  // the user's Enter was not echoed
    ::tcsetattr(stdin_, TCSANOW, &found);
    signals.ThrowIfReceived();
    if (!echoOff) return base::Error{"A password cannot be read: echo could not be turned off"};
    if (!answer) return base::Error{"A password cannot be read: standard input has ended"};
    return *answer;
  }

  [[noreturn]] void FailedText(std::string_view message) override {
    if (failures_ != nullptr) {
      failures_->Write(std::string(message) + "\n");
      throw base::QuietExit();
    }
    SayText(FailureColor("FAILED"));
    SayText(message);
    throw base::QuietExit();
  }

  void Ok() override { SayText(SuccessColor("OK")); }

  void SayText(std::string_view message) override {
    printer_.PrintText(std::string(message) + "\n");
  }

  void WarnText(std::string_view message) override { SayText(WarningColor(message)); }

  std::unique_ptr<UITable> Table(std::vector<std::string> headers) override {
    return std::make_unique<UITable>(*this, std::make_unique<terminal::Table>(std::move(headers)));
  }

  Writer& GetWriter() override { return stdout_; }

 private:
  // Asks straight on the terminal stream (not through the printer), on a
  // fresh line after an empty one.
  std::optional<std::string> AskLine(std::string_view prompt, PromptSignals* signals = nullptr) {
    stdout_.Write("\n" + std::string(prompt) + PromptColor(">") + " ");
    stdout_.Flush();
    std::optional<std::string> line = ReadLine(stdin_, signals);
    if (!line) return std::nullopt;
    return base::TrimSpace(*line);
  }

  int stdin_;
  Writer& stdout_;
  TeePrinter printer_;
  Writer* failures_;
};

}  // namespace

std::string UI::AskForPassword(std::string_view prompt) {
  base::Result<std::string> answer = TryAskForPassword(prompt);
  return answer.ok() ? *answer : std::string();
}

std::string UI::AskForVerifiedPassword(std::string_view prompt) {
  std::string verify = "Verify " + std::string(prompt);
  for (;;) {
    // Without an answer to read the questions would repeat for ever.
    base::Result<std::string> first = TryAskForPassword(prompt);
    if (!first.ok()) FailedText(first.error());
    base::Result<std::string> second = TryAskForPassword(verify);
    if (!second.ok()) FailedText(second.error());
    if (!first->empty() && *first == *second) return *first;
  }
}

bool UI::Confirm(std::string_view prompt) {
  std::string answer = base::ToLower(Ask(prompt));
  return answer == "y" || answer == "yes";
}

bool UI::ConfirmDelete(std::string_view kind, std::string_view name) {
  return AskToDelete(*this, "Really delete the %s %s?", kind, name);
}

bool UI::ConfirmDeleteWithAssociations(std::string_view kind, std::string_view name) {
  return AskToDelete(*this, "Really delete the %s %s and everything associated with it?", kind,
                     name);
}

UITable::UITable(UI& ui, std::unique_ptr<terminal::Table> table)
    : ui_(ui), table_(std::move(table)) {}

UITable::~UITable() = default;

void UITable::Add(std::vector<std::string> cells) {
  table_->Add(std::move(cells));
}

void UITable::Print() {
  StringWriter rendered;
  table_->PrintTo(rendered);
  std::string text = rendered.text();
  if (!text.empty()) text.pop_back();  // the UI puts the final line feed back
  if (!text.empty()) ui_.Say("%s", text);
}

std::unique_ptr<UI> NewUI(int input, Writer& output) {
  return std::make_unique<TerminalUI>(input, output);
}

std::unique_ptr<UI> NewCompletionUI(Writer& answer) {
  return std::make_unique<TerminalUI>(STDIN_FILENO, answer, &Stderr());
}

std::unique_ptr<UI> NewTerminalUI() {
  return NewUI(STDIN_FILENO, Stdout());
}

}  // namespace zorvit::terminal
