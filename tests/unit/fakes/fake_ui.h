#pragma once
// A UI for tests of the layers above the terminal: it records everything said
// (as given and without colour), answers questions from a queue of scripted
// answers while recording the prompts, and records Failed messages before
// throwing the quiet exit as the real UI does. Install it with
//   base::ScopedReplace<terminal::UI> ui(global::UI, std::make_unique<FakeUI>());

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/exit.h"
#include "base/result.h"
#include "base/strings.h"
#include "terminal/color.h"
#include "terminal/table.h"
#include "terminal/ui.h"
#include "terminal/writer.h"

namespace zorvit::fakes {

class FakeUI : public terminal::UI {
 public:
  // The kinds of question, as recorded in `prompts`.
  enum class Kind { kAsk, kPassword };
  struct Prompt {
    Kind kind;
    std::string text;
  };

  // Answers given to Ask and the password questions, in the order asked; an
  // exhausted queue answers as ended input does.
  std::deque<std::string> answers;
  // Every question asked, in order.
  std::vector<Prompt> prompts;
  // Every message said (one entry per Say, Warn, Ok and the lines of Failed),
  // as given and with colour sequences removed.
  std::vector<std::string> said;
  std::vector<std::string> saidPlain;
  // The messages of Failed, filled and without colour.
  std::vector<std::string> failures;
  // What was written to the UI's writer directly.
  terminal::StringWriter written;

  FakeUI() = default;
  explicit FakeUI(std::vector<std::string> scripted) : answers(scripted.begin(), scripted.end()) {}

  // Everything said, without colour, each message followed by a line feed.
  std::string Output() const {
    std::string out;
    for (const std::string& message : saidPlain) out += message + "\n";
    return out;
  }
  // The prompt texts only, in order.
  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> texts;
    for (const Prompt& prompt : prompts) texts.push_back(prompt.text);
    return texts;
  }

  std::string Ask(std::string_view prompt) override {
    prompts.push_back({Kind::kAsk, std::string(prompt)});
    return base::TrimSpace(next());
  }

  // A spent queue reads as the real UI's ended input: no answer, which
  // AskForPassword gives as the empty text and AskForVerifiedPassword fails on.
  base::Result<std::string> TryAskForPassword(std::string_view prompt) override {
    prompts.push_back({Kind::kPassword, std::string(prompt)});
    if (answers.empty()) return base::Error{"A password cannot be read: standard input has ended"};
    return base::TrimSpace(next());
  }

  [[noreturn]] void FailedText(std::string_view message) override {
    failures.push_back(terminal::Decolorize(message));
    SayText(terminal::FailureColor("FAILED"));
    SayText(message);
    throw base::QuietExit();
  }

  void Ok() override { SayText(terminal::SuccessColor("OK")); }

  void SayText(std::string_view message) override {
    said.emplace_back(message);
    saidPlain.push_back(terminal::Decolorize(message));
  }

  void WarnText(std::string_view message) override { SayText(terminal::WarningColor(message)); }

  std::unique_ptr<terminal::UITable> Table(std::vector<std::string> headers) override {
    return std::make_unique<terminal::UITable>(
        *this, std::make_unique<terminal::Table>(std::move(headers)));
  }

  terminal::Writer& GetWriter() override { return written; }

 private:
  std::string next() {
    if (answers.empty()) return std::string();
    std::string answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace zorvit::fakes
