#pragma once
// Everything zorvit says to the user or asks of them goes through UI.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit.h"
#include "base/format.h"
#include "base/result.h"
#include "terminal/writer.h"

namespace zorvit::terminal {

class Table;
class UI;

// A table printed through the UI.
class UITable {
 public:
  UITable(UI& ui, std::unique_ptr<Table> table);
  ~UITable();
  // Adds one row (cells beyond the last column are ignored).
  void Add(std::vector<std::string> cells);
  // Prints the rows added since the last print (and the header the first time).
  void Print();
  Table& table() { return *table_; }

 private:
  UI& ui_;
  std::unique_ptr<Table> table_;
};

class UI {
 public:
  virtual ~UI() = default;

  // Asks on a fresh line; returns one line of input without surrounding blanks,
  // or the empty text when the input has ended.
  virtual std::string Ask(std::string_view prompt) = 0;
  // Asks without echo; the answer, or why none could be read (standard input
  // is not a terminal or has ended), which an empty answer is not.
  virtual base::Result<std::string> TryAskForPassword(std::string_view prompt) = 0;
  // TryAskForPassword's answer, or the empty text when none could be read.
  std::string AskForPassword(std::string_view prompt);
  // Asks twice ("Verify " the second time) until both answers match and are not empty.
  // Fails the command when no password can be read at all. Built on
  // TryAskForPassword, so a replacement UI gets the same loop.
  std::string AskForVerifiedPassword(std::string_view prompt);
  // True for an answer of "y" or "yes" in any case. Built on Ask (and Warn),
  // so a replacement UI implements only those.
  bool Confirm(std::string_view prompt);
  // "Really delete the KIND NAME?"; warns "Delete cancelled" on no.
  bool ConfirmDelete(std::string_view kind, std::string_view name);
  bool ConfirmDeleteWithAssociations(std::string_view kind, std::string_view name);
  // Says "FAILED" and `message`, then ends the command with status 1 (throws base::QuietExit).
  [[noreturn]] virtual void FailedText(std::string_view message) = 0;
  // Says "OK" in the success colour.
  virtual void Ok() = 0;
  // Prints `message` unchanged and a line feed.
  virtual void SayText(std::string_view message) = 0;
  // Says `message` in the warning colour.
  virtual void WarnText(std::string_view message) = 0;
  // A new table with these column headers.
  virtual std::unique_ptr<UITable> Table(std::vector<std::string> headers) = 0;
  // The stream the UI writes to, for callers that write directly.
  virtual Writer& GetWriter() = 0;

  // With arguments the message is a format; without, it is said unchanged.
  void Say(std::string_view message) { SayText(message); }
  template <class First, class... Rest>
  void Say(std::string_view format, const First& first, const Rest&... rest) {
    SayText(base::Sprintf(format, first, rest...));
  }
  template <class... Args>
  void Warn(std::string_view format, const Args&... args) {
    WarnText(base::Sprintf(format, args...));
  }
  // The format is always filled, also without arguments.
  template <class... Args>
  [[noreturn]] void Failed(std::string_view format, const Args&... args) {
    FailedText(base::Sprintf(format, args...));
    throw base::QuietExit();  // FailedText never returns; this tells the compiler so
  }
};

// The terminal UI over the process's standard input and output.
std::unique_ptr<UI> NewTerminalUI();

// A terminal UI that reads answers from the file descriptor `input` and writes
// to `output` (NewTerminalUI with other streams; tests use pipes).
std::unique_ptr<UI> NewUI(int input, Writer& output);

// The UI of a completion answer: what is said goes to `answer`, and a failure
// writes only its message, on standard error, so that no shell takes the
// failure's words for candidates.
std::unique_ptr<UI> NewCompletionUI(Writer& answer);

}  // namespace zorvit::terminal
