#pragma once
// Pieces of the help output that every layout shares, and the interface through
// which the parser prints the three layouts.

#include <string>

#include "cli/command.h"

namespace zorvit::cli {

// The three help layouts; the application supplies them.
class HelpPrinter {
 public:
  virtual ~HelpPrinter() = default;
  // Help of a whole level (the top level, or a derived level's `help` command).
  virtual std::string AppHelp(const App& level) const = 0;
  // Help of one command record.
  virtual std::string CommandHelp(const Command& command) const = 0;
  // Help of a parent command's level.
  virtual std::string SubcommandHelp(const App& level) const = 0;
};

// "--admin-secret SECRET, -a SECRET<tab>The admin client SECRET", defaults appended.
std::string FlagLine(const Flag& flag);

// Five spaces, the name, ", " and the short name when set, a tab and the usage.
std::string CommandLine(const Command& command);

// Lays out tab-separated lines in columns: in each run of consecutive lines that
// hold a tab, the text before the tab is padded to the run's longest plus two.
std::string AlignColumns(const std::string& text);

}  // namespace zorvit::cli
