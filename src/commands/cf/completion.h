#pragma once
// Completion candidates for `zorvit cf ...`: Cloud Foundry command names,
// their parameters, and entity names from the lookups.

#include <string>
#include <vector>

#include "cli/context.h"
#include "commands/cf/catalogue.h"

namespace zorvit::commands::cf {

// The completion step of `cf`.
void CfBashComplete(cli::Context& context);

// Candidates for the words after a command word: `args` holds the command word
// and the words typed after it.
void PrintCompletionArgsForCommand(const std::vector<std::string>& args);

struct ArgsAndParams {
  // Position (from 0) of the positional argument to complete next.
  std::size_t index = 0;
  // The parameter still waiting for its value, or empty.
  std::string waiting;
  // Positional arguments, in command-line order.
  std::vector<std::string> args;
  // Parameters with their values ("true" for those that take none).
  ParamMap params;
};

// Sorts the words after a command word into positional arguments and
// parameters, walking backwards so a word can be claimed as the value of the
// parameter before it.
ArgsAndParams FindArgsAndParams(const WordList& boolParams, const std::vector<std::string>& words);

}  // namespace zorvit::commands::cf
