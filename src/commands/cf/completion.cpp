/*
 * Produces completion candidates for `zorvit cf`. CfBashComplete offers command names until a
 * catalogued command is typed. PrintCompletionArgsForCommand then finds that command's row and
 * sorts the following words with FindArgsAndParams. It prints one of three sets: the waiting
 * parameter's value candidates, the argument candidates for the next position, or the parameters
 * not yet given a value.
 */
#include "commands/cf/completion.h"

#include "cli/parser.h"
#include "global/global.h"

namespace zorvit::commands::cf {

ArgsAndParams FindArgsAndParams(const WordList& boolParams, const std::vector<std::string>& words) {
  const std::string completionWord = cli::kCompletionMarker;
  ArgsAndParams found;
  std::vector<std::string> reversedArgs;
  bool expectingValue = false;
  // Walking backwards lets a flag claim the word after it as its value. For ["-o", "org1", "-s"],
  // "-s" becomes waiting, "org1" is first counted as an argument, then "-o" takes it and the count
  // drops to 0; LookupSpaces then receives {"-o": "org1"}.
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    if (*word == "--" || *word == completionWord) continue;
    if (word->starts_with("-")) {
      if (boolParams.Contains(*word)) {
        found.params[*word] = "true";
        expectingValue = false;
      } else if (expectingValue) {
        expectingValue = false;
        found.params[*word] = reversedArgs.back();
        reversedArgs.pop_back();
        --found.index;
      } else if (found.waiting.empty()) {
        found.waiting = *word;
      }
    } else {
      reversedArgs.push_back(*word);
      ++found.index;
      expectingValue = true;
    }
  }
  found.args.assign(reversedArgs.rbegin(), reversedArgs.rend());
  return found;
}

void PrintCompletionArgsForCommand(const std::vector<std::string>& args) {
  // An unknown or missing command word uses this empty row, which has no lookups and no
  // parameters, so nothing is printed.
  static constexpr CommandMetadata kNone;
  const CommandMetadata* found = args.empty() ? nullptr : CfCommandLookup(args[0]);
  const CommandMetadata& metadata = found ? *found : kNone;
  std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
  ArgsAndParams parsed = FindArgsAndParams(metadata.BoolParams, rest);

  Names candidates;
  if (!parsed.waiting.empty()) {
    ParamLookupFunc lookup = metadata.LookupFor(parsed.waiting);
    if (lookup != nullptr) candidates = lookup(parsed.params);
  } else if (metadata.Arguments) {
    candidates = metadata.Arguments(parsed.index, parsed.args);
  }
  for (const std::string& candidate : candidates) global::UI->Say(candidate);
  // The parameter list is offered only when nothing else was printed and no parameter awaits a
  // value.
  if (!candidates.empty() || !parsed.waiting.empty()) return;
  metadata.Parameters.ForEach([&](std::string_view parameter) {
    auto given = parsed.params.find(std::string(parameter));
    // Value-less parameters hold "true", so once given they are not offered again.
    if (given == parsed.params.end() || given->second.empty()) global::UI->Say(parameter);
  });
}

void CfBashComplete(cli::Context& context) {
  // A shell asks with the words typed so far: after "cf push " the context holds
  // just "push", and the user wants push's arguments, not command names.
  bool knownCommandAlone = context.NArg() == 1 && CfCommandLookup(context.First()) != nullptr;
  // More than one word, or a single catalogued word, means a command is already chosen; `cf pu
  // <Tab>` still gets command names.
  if (context.NArg() > 1 || knownCommandAlone) {
    PrintCompletionArgsForCommand(context.Args());
    return;
  }
  for (const std::string& word : CfCommands()) global::UI->Say(word);
}

}  // namespace zorvit::commands::cf
