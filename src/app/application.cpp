#include "app/application.h"

#include <set>

#include "app/fallback.h"
#include "app/registry.h"
#include "base/strings.h"
#include "cli/parser.h"
#include "global/global.h"
#include "terminal/writer.h"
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
  // the unknown-command fallback) have cf's own secrets: the value of -p, and
  // the password argument of auth and create-user.
  std::set<std::string> secret;
  std::size_t hiddenArgument = 0;
  const std::vector<cli::Command>* level = &top.commands;
  for (std::size_t i = 1; i < argv.size() && level != nullptr; ++i) {
    if (argv[i].starts_with("-")) continue;
    const cli::Command* chosen = nullptr;
    for (const cli::Command& command : *level) {
      if (command.HasName(argv[i])) chosen = &command;
    }
    std::size_t cfWord = chosen == nullptr ? i : chosen->skipFlagParsing ? i + 1 : 0;
    if (cfWord != 0) {
      trace::CfSecrets cf = trace::CfSecretsOf(argv, cfWord);
      secret.insert(cf.flags.begin(), cf.flags.end());
      hiddenArgument = cf.hiddenIndex;
      break;
    }
    AddSecretNames(chosen->flags, secret);
    level = chosen->subcommands.empty() ? nullptr : &chosen->subcommands.List();
  }
  return base::Join(trace::MaskWords(argv, secret, hiddenArgument), " ");
}

}  // namespace zorvit::app
