#include "commands/cf/cf_command.h"

#include <string>
#include <vector>

#include "cf/curl_trace_note.h"
#include "cli/context.h"
#include "cli/parser.h"
#include "commands/cf/catalogue.h"
#include "commands/cf/completion.h"
#include "global/global.h"

namespace zorvit::commands::cf {

cli::Command CfCommand() {
  cli::Command command;
  command.name = "cf";
  command.usage = "Run Cloud Foundry CLI commands on the Zorvit Platform";
  command.skipFlagParsing = true;
  command.action = Action;
  command.completion = CfBashComplete;
  return command;
}

cli::StepResult Action(cli::Context& context) {
  const std::string completionWord = std::string(cli::kCompletionMarker);
  std::vector<std::string> words;
  for (const std::string& word : context.Args()) {
    if (word == "--") continue;
    if (word == completionWord) {
      CfBashComplete(context);
      return cli::Continue();
    }
    words.push_back(word);
  }
  {
    // The trace shows a `cf curl` body given as "@FILE" as zorvit's own runs show theirs.
    zorvit::cf::PassThroughNote note(words);
    if (!global::Sh->Interactive()->Command("cf", words)->Run().ok()) return cli::ExitError{"", 1};
  }
  // A successful run may have made a cached list stale.
  if (!context.Args().empty()) {
    const CommandMetadata* metadata = CfCommandLookup(context.Args().front());
    if (metadata != nullptr && metadata->PostExec) metadata->PostExec();
  }
  return cli::Continue();
}

}  // namespace zorvit::commands::cf
