#pragma once
// What completion and cache invalidation know of the Cloud Foundry tool's
// commands: their parameters, which take no value, where candidates for
// arguments and parameter values come from, and what a successful run makes stale.
//
// The catalogue is constant data: every Tab press reads one row of it, so
// nothing is built or allocated to get there.

#include <string>
#include <string_view>
#include <vector>

#include "cf/lookup.h"

namespace zorvit::commands::cf {

using Names = zorvit::cf::Names;
using ParamMap = zorvit::cf::ParamMap;

// Candidates for a parameter's value, given the parameters already on the line.
using ParamLookupFunc = Names (*)(const ParamMap&);
// Candidates for the positional argument at `index`, given those already typed.
using ArgumentsFunc = Names (*)(std::size_t index, const Names& args);

// Words written as one text, separated by single blanks ("-f -r").
class WordList {
 public:
  constexpr WordList() = default;
  constexpr WordList(const char* words) : text_(words) {}  // NOLINT: written as literals

  template <class Visit>
  void ForEach(Visit visit) const {
    std::string_view rest = text_;
    while (!rest.empty()) {
      std::size_t blank = rest.find(' ');
      visit(rest.substr(0, blank));
      rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    }
  }
  bool Contains(std::string_view word) const;

 private:
  std::string_view text_;
};

struct ParamSource {
  std::string_view Param;
  ParamLookupFunc Lookup = nullptr;
};

struct CommandMetadata {
  std::string_view Name;
  std::string_view ShortName = {};
  WordList Parameters = {};
  ArgumentsFunc Arguments = nullptr;
  void (*PostExec)() = nullptr;
  // No command has more than two parameters with candidates.
  ParamSource ParamLookup[2] = {};
  WordList BoolParams = {};

  // Where candidates for `param`'s value come from; nullptr when nowhere.
  ParamLookupFunc LookupFor(std::string_view param) const;
};

// "-v", "-h", "--help", then every command's name and short name, in table order.
std::vector<std::string> CfCommands();

// The command named `word` (by name or short name); nullptr when not catalogued.
const CommandMetadata* CfCommandLookup(std::string_view word);

}  // namespace zorvit::commands::cf
