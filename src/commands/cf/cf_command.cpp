#include "commands/cf/cf_command.h"

#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/parser.h"
#include "global/global.h"

namespace zorvit::commands::cf {

cli::Command CfCommand() {
  cli::Command command;
  command.name = "cf";
  command.usage = "Run Cloud Foundry CLI commands on the Zorvit Platform";
  command.skipFlagParsing = true;
  command.action = Action;
  return command;
}

cli::StepResult Action(cli::Context& context) {
  const std::string completionWord = std::string(cli::kCompletionMarker);
  std::vector<std::string> words;
  for (const std::string& word : context.Args()) {
    if (word == "--") continue;
    if (word == completionWord) return std::nullopt;
    words.push_back(word);
  }
  if (global::Sh->Interactive()->Command("cf", words)->Run()) return cli::ExitError{"", 1};
  return std::nullopt;
}

}  // namespace zorvit::commands::cf
