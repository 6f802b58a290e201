#pragma once
// What completion and cache invalidation know of the Cloud Foundry tool's
// commands: their parameters, which take no value, where candidates for
// arguments and parameter values come from, and what a successful run makes stale.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cf/lookup.h"

namespace zorvit::commands::cf {

using Names = zorvit::cf::Names;
using ParamMap = zorvit::cf::ParamMap;

// Candidates for a parameter's value, given the parameters already on the line.
using ParamLookupFunc = std::function<Names(const ParamMap&)>;
// Candidates for the positional argument at `index`, given those already typed.
using ArgumentsFunc = std::function<Names(std::size_t index, const Names& args)>;

struct CommandMetadata {
  std::string Name;
  std::string ShortName;
  std::vector<std::string> Parameters;
  ArgumentsFunc Arguments;
  std::function<void()> PostExec;
  std::map<std::string, ParamLookupFunc> ParamLookup;
  std::vector<std::string> BoolParams;
};

// "-v", "-h", "--help", then every command's name and short name, in table order.
const std::vector<std::string>& CfCommands();

// The command named `word` (by name or short name); nullptr when not catalogued.
const CommandMetadata* CfCommandLookup(const std::string& word);

}  // namespace zorvit::commands::cf
