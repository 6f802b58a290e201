/*
 * Builds flag records through small constructor helpers, resolves command words against one
 * level's commands, and makes deferred subcommand lists on first read. A flag's comma-separated
 * name text is split and trimmed again on every Names call, and matching is exact. Subcommands
 * holds either a list or a maker. List runs the maker once and keeps the result in the mutable
 * list, so it works through a const reference.
 */
#include "cli/command.h"

#include <utility>

#include "base/strings.h"

namespace zorvit::cli {

std::vector<std::string> Flag::Names() const {
  std::vector<std::string> names;
  for (const std::string& part : base::Split(name, ",")) names.push_back(base::TrimSpace(part));
  return names;
}

Flag SwitchFlag(std::string name, std::string usage) {
  Flag flag;
  flag.kind = FlagKind::kSwitch;
  flag.name = std::move(name);
  flag.usage = std::move(usage);
  return flag;
}

Flag TextFlag(std::string name, std::string usage, std::string defaultValue) {
  Flag flag;
  flag.kind = FlagKind::kText;
  flag.name = std::move(name);
  flag.usage = std::move(usage);
  flag.textDefault = std::move(defaultValue);
  return flag;
}

Flag SecretFlag(std::string name, std::string usage) {
  // A secret flag is a text flag with an empty default; only the secret mark differs.
  Flag flag = TextFlag(std::move(name), std::move(usage));
  flag.secret = true;
  return flag;
}

Flag NumberFlag(std::string name, std::string usage, std::int64_t defaultValue) {
  Flag flag;
  flag.kind = FlagKind::kNumber;
  flag.name = std::move(name);
  flag.usage = std::move(usage);
  flag.numberDefault = defaultValue;
  return flag;
}

Subcommands::Subcommands(std::vector<Command> commands) : commands_(std::move(commands)) {}

Subcommands Subcommands::Later(Maker maker) {
  Subcommands later;
  later.maker_ = std::move(maker);
  return later;
}

bool Subcommands::empty() const {
  // A pending maker counts as not empty without being run, even if it would return no commands.
  return commands_.empty() && !maker_;
}

const std::vector<Command>& Subcommands::List() const {
  if (maker_) {
    // Cleared first: a maker that throws is not run again on the way out.
    Maker maker = std::exchange(maker_, nullptr);
    commands_ = maker();
  }
  return commands_;
}

std::vector<std::string> Command::Names() const {
  std::vector<std::string> names{name};
  if (!shortName.empty()) names.push_back(shortName);
  names.insert(names.end(), aliases.begin(), aliases.end());
  return names;
}

bool Command::HasName(std::string_view word) const {
  // Names builds a fresh vector on every call, and the order is name, then short name, then
  // aliases.
  for (const std::string& candidate : Names()) {
    if (candidate == word) return true;
  }
  return false;
}

const Command* App::FindCommand(std::string_view word) const {
  // The first command in list order that has the word wins, so a later command sharing a name is
  // never found; null when none matches.
  for (const Command& command : commands) {
    if (command.HasName(word)) return &command;
  }
  return nullptr;
}

}  // namespace zorvit::cli
