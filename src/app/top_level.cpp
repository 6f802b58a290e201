#include "app/top_level.h"

#include <algorithm>
#include <set>

#include "app/fallback.h"
#include "app/registry.h"
#include "base/strings.h"
#include "cf/command_line_secrets.h"
#include "cli/parser.h"
#include "global/global.h"
#include "terminal/writer.h"
#include "trace/command_line.h"
#include "trace/redact.h"

namespace zorvit::app {
namespace {

void AddSecretNames(const std::vector<cli::Flag>& flags, std::set<std::string>& names) {
  for (const cli::Flag& flag : flags) {
    if (!flag.secret) continue;
    for (const std::string& name : flag.Names()) names.insert(name);
  }
}

}  // namespace

cli::App TopLevel(const std::string& programPath, const cli::HelpPrinter& help) {
  cli::App app;
  app.name = global::kName;
  auto slash = programPath.find_last_of('/');
  app.helpName = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  app.usage = "A command line tool to interact with the Zorvit platform";
  app.version = global::VersionText();
  app.commands = Registry();
  app.commands.push_back(cli::HelpCommand());
  app.flags = {cli::HelpFlag(), cli::VersionFlag()};
  app.commandNotFound = UnknownCommandFallback;
  app.writer = &terminal::Stdout();
  app.help = &help;
  return app;
}

std::string MaskedCommandLine(const cli::App& top, const std::vector<std::string>& argv) {
  // Follow the command words down the tree, collecting the secret flags of
  // every command on the way. Words handed to cf (through the cf command or
  // the unknown-command fallback) are masked as the trace masks a cf child's.
  std::set<std::string> secret;
  std::size_t cfWord = argv.size();
  const std::vector<cli::Command>* level = &top.commands;
  for (std::size_t i = 1; i < argv.size() && level != nullptr; ++i) {
    if (argv[i].starts_with("-")) continue;
    const cli::Command* chosen = nullptr;
    for (const cli::Command& command : *level) {
      if (command.HasName(argv[i])) chosen = &command;
    }
    if (chosen == nullptr || chosen->skipFlagParsing) {
      cfWord = chosen == nullptr ? i : i + 1;
      break;
    }
    AddSecretNames(chosen->flags, secret);
    level = chosen->subcommands.empty() ? nullptr : &chosen->subcommands.List();
  }
  std::vector<std::string> words = argv;
  trace::HiddenValues hidden;
  trace::HideFlagValues(words, secret, 1, cfWord, hidden);
  if (cfWord < words.size()) {
    auto cfStart = words.begin() + static_cast<std::ptrdiff_t>(cfWord);
    std::vector<std::string> cfWords{"cf"};
    cfWords.insert(cfWords.end(), cfStart, words.end());
    cf::HideCommandLineSecrets(cfWords, hidden);
    std::copy(cfWords.begin() + 1, cfWords.end(), cfStart);
  }
  // Then what any word may hold: a header, a JSON body, a URL with a password.
  for (std::size_t i = 1; i < words.size(); ++i) words[i] = trace::RedactText(words[i]);
  return base::Join(words, " ");
}

}  // namespace zorvit::app
