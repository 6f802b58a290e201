#pragma once
// The records of the command tree: commands, flags, levels ("apps") and the
// context a command's steps read their flags and arguments through.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvit::terminal {
class Writer;
}

namespace zorvit::cli {

class Context;
class HelpPrinter;

// Ends the run with `status`; `message` goes to standard error when not empty.
struct ExitError {
  std::string message;
  int status = 1;
};

// What a before step or an action returns: go on, or the error that ends the
// run. Read it forwards: `if (!result.ok()) ...result.error()`.
class [[nodiscard]] StepResult {
 public:
  // Go on (see Continue below).
  StepResult() = default;
  // Stop; implicit, so that a step can `return cli::ExitError{...};`.
  StepResult(ExitError error) : error_(std::move(error)) {}  // NOLINT: an error stands for itself

  bool ok() const { return !error_; }
  // The error that ends the run; only for a result that is not ok.
  const ExitError& error() const { return *error_; }

 private:
  std::optional<ExitError> error_;
};

// Go on, as a step says it: `return cli::Continue();`.
inline StepResult Continue() {
  return StepResult();
}

using Step = std::function<StepResult(Context&)>;
using CompletionStep = std::function<void(Context&)>;

enum class FlagKind { kSwitch, kText, kNumber };

struct Flag {
  FlagKind kind = FlagKind::kSwitch;
  // One or more names separated by commas, such as "admin-secret, a".
  std::string name;
  // May hold one word in backticks: the value's placeholder in help.
  std::string usage;
  std::string textDefault;
  std::int64_t numberDefault = 0;
  // Also receives the parsed text value when set.
  std::string* destination = nullptr;
  // The value is a password or a secret: never shown in a crash report.
  bool secret = false;
  // Offers candidates for the value when completion is asked right after
  // the flag; without it nothing is offered and the shell completes the value
  // its own way (a file name, say).
  CompletionStep valueCompletion;

  // The names, blanks around each removed, in the order of the name text.
  std::vector<std::string> Names() const;
};

Flag SwitchFlag(std::string name, std::string usage);
Flag TextFlag(std::string name, std::string usage, std::string defaultValue = "");
Flag SecretFlag(std::string name, std::string usage);
Flag NumberFlag(std::string name, std::string usage, std::int64_t defaultValue = 0);

struct Command;

// A parent command's subcommands. The tree is built on every run, completions
// included, and a run descends into one branch at most: a parent can name a
// maker instead of a list, and the list is made the first time it is read.
class Subcommands {
 public:
  using Maker = std::function<std::vector<Command>()>;

  Subcommands() = default;
  Subcommands(std::vector<Command> commands);  // NOLINT: a list stands for itself
  static Subcommands Later(Maker maker);

  bool empty() const;
  // The subcommands, made now when they were left for later.
  const std::vector<Command>& List() const;

 private:
  mutable std::vector<Command> commands_;
  mutable Maker maker_;
};

struct Command {
  std::string name;
  std::string shortName;
  std::vector<std::string> aliases;
  std::string usage;
  std::string argsUsage;
  std::vector<Flag> flags;
  Subcommands subcommands;
  Step before;
  Step action;
  CompletionStep completion;
  bool skipFlagParsing = false;
  bool hideHelp = false;
  // Set by the parser: the level's help name, a space and the name.
  std::string helpName;

  // Name, then short name when set, then aliases.
  std::vector<std::string> Names() const;
  bool HasName(std::string_view word) const;
};

// The commands in this order, moved in: a braced list would copy each whole
// record, and the tree is built on every run, completions included.
template <class... Commands>
std::vector<Command> CommandList(Commands&&... commands) {
  std::vector<Command> list;
  list.reserve(sizeof...(Commands));
  (list.push_back(std::forward<Commands>(commands)), ...);
  return list;
}

// One level of the command tree: the top level, or the level a parent command derives.
struct App {
  std::string name;
  std::string helpName;
  std::string usage;
  std::string version;
  std::vector<Command> commands;
  std::vector<Flag> flags;
  CompletionStep completion;
  Step action;
  // Called with the level's context and a command word that no level knows.
  std::function<StepResult(Context&, const std::string&)> commandNotFound;
  terminal::Writer* writer = nullptr;
  const HelpPrinter* help = nullptr;

  const Command* FindCommand(std::string_view word) const;
};

}  // namespace zorvit::cli
