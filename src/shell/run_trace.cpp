#include "shell/run_trace.h"

#include "base/format.h"
#include "base/strings.h"
#include "trace/command_line.h"
#include "trace/redact.h"

namespace zorvit::shell {
namespace {

// One command as a user would type it, its secrets hidden; they are hidden
// from what the run prints too, should it echo them.
std::string CommandLine(const CommandSpec& command) {
  std::vector<std::string> words{command.program};
  words.insert(words.end(), command.args.begin(), command.args.end());
  trace::HiddenValues sent;
  words = trace::MaskCommandLine(std::move(words), &sent);
  trace::HideEverywhere(sent);
  for (std::string& word : words) {
    if (word == trace::kHidden) continue;
    if (word.empty() || word.find_first_of(" \t\n\"'\\") != std::string::npos) {
      word = base::Quote(word);
    }
  }
  return base::Join(words, " ");
}

}  // namespace

RunTrace::RunTrace(const std::vector<CommandSpec>& commands) {
  if (!trace::On()) return;
  std::vector<std::string> lines;
  for (const CommandSpec& command : commands) lines.push_back(CommandLine(command));
  entry_.emplace(base::Join(lines, " | "));
}

void RunTrace::Finish(const PipelineOutcome& outcome, const std::string* capture) {
  if (!entry_) return;
  trace::AddChildNote(*entry_);
  entry_->Line(outcome.status.ok() ? std::string("exit status 0") : outcome.status.error());
  if (capture) entry_->Body("output", "", *capture);
  entry_->Write();
}

}  // namespace zorvit::shell
