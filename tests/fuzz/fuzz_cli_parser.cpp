// The command-line parser with the real command tree. The first input byte
// picks the mode, the rest are the words (cut at NUL bytes and line feeds).
// Odd: the words are parsed by a copy of the tree whose actions only read
// their flags and arguments, so flags, help, usage errors and the before steps
// run while no command does. Even: the completion marker follows the words, so
// the real tree answers with completion candidates. No process is started
// (cf is answered by a fake that fails every call) and nothing is written.

#include "app/help_layouts.h"
#include "app/top_level.h"
#include "base/exit.h"
#include "cli/context.h"
#include "cli/parser.h"
#include "fakes/fake_ui.h"
#include "fuzz_support.h"
#include "global/global.h"
#include "terminal/writer.h"

namespace {

using namespace zorvit;

cli::StepResult ReadEverything(cli::Context& context) {
  for (cli::Context* level = &context; level != nullptr; level = level->parent()) {
    for (const cli::Flag& flag : level->app().flags) {
      for (const std::string& name : flag.Names()) {
        (void)level->Bool(name);
        (void)level->String(name);
        (void)level->Int(name);
        (void)level->IsSet(name);
      }
    }
    (void)level->Tail();
  }
  if (const cli::Command* command = context.command()) {
    for (const cli::Flag& flag : command->flags) (void)context.String(flag.Names().front());
  }
  return cli::Continue();
}

void StripActions(std::vector<cli::Command>& commands) {
  for (cli::Command& command : commands) {
    // The parser's own help command only prints; every other action would act.
    if (command.action && command.name != "help") command.action = ReadEverything;
    if (command.subcommands.empty()) continue;
    std::vector<cli::Command> subcommands = command.subcommands.List();
    StripActions(subcommands);
    command.subcommands = std::move(subcommands);
  }
}

cli::App& Tree(bool parseOnly) {
  static const app::HelpLayouts layouts;
  static terminal::DiscardWriter discard;
  static cli::App real = [] {
    cli::App app = app::TopLevel("zorvit", layouts);
    app.writer = &discard;
    return app;
  }();
  static cli::App stripped = [] {
    cli::App app = real;
    StripActions(app.commands);
    app.commandNotFound = [](cli::Context& context, const std::string&) {
      return ReadEverything(context);
    };
    return app;
  }();
  return parseOnly ? stripped : real;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  global::Env() = global::Environment{fuzz::ScratchDir().string(), "", true};
  global::Sh.Replace(std::make_unique<fuzz::FuzzShell>(
      [](const std::vector<std::string>&) -> base::Result<std::string> {
        return base::Error{"cf is not run while fuzzing"};
      }));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  bool parseOnly = data[0] % 2 == 1;
  std::string rest(fuzz::Text(data + 1, size - 1));
  for (char& c : rest) {
    if (c == '\n') c = '\0';
  }
  std::vector<std::string> words = fuzz::Pieces(rest, '\0');
  if (!parseOnly) words.push_back(cli::kCompletionMarker);

  base::ScopedReplace<terminal::UI> ui(global::UI, std::make_unique<fakes::FakeUI>());
  global::CurrentUserInfo().reset();
  try {
    (void)cli::RunApp(Tree(parseOnly), words);
  } catch (const base::QuietExit&) {
    // A before step that fails the command.
  }
  return 0;
}
