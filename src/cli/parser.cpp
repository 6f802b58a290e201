/*
 * Drives one command line through a tree of commands and turns the outcome into an exit status.
 * RunApp removes a trailing completion marker and parses the top-level flags. It then settles the
 * line in a fixed order: conflicting flag forms, completion, parse failure, help, version, and
 * finally a chosen command or the app's action. RunCommand hands a command with subcommands to
 * RunParent, which builds a fresh App level so nested words are processed like top-level ones, and
 * any other command to RunLeaf. Each level's Context points to its parent's, and the completion
 * request is passed down unchanged.
 */
#include "cli/parser.h"

#include "cli/context.h"
#include "cli/flag_parser.h"
#include "cli/help.h"
#include "terminal/writer.h"

namespace zorvit::cli {
namespace {

// Returned for conflicting flag forms and parse failures, at every level.
constexpr int kUsageErrorStatus = 1;

// Help and completion text go to the app's writer when one is set, otherwise to stdout; exit
// messages in HandleExit always go to stderr.
terminal::Writer& Out(const App& app) {
  return app.writer != nullptr ? *app.writer : terminal::Stdout();
}

// An ok result gives 0. A failure writes its message, if any, to stderr and returns the error's
// own status, so ExitError{"", 1} exits 1 silently.
int HandleExit(const StepResult& result) {
  if (result.ok()) return 0;
  const ExitError& error = result.error();
  if (!error.message.empty()) terminal::Stderr().Write(error.message + "\n");
  return error.status;
}

bool HasHelpFlag(const Context& context) {
  return context.Bool("help");
}

// The help-topic rule: an empty word shows the level, a command word its help,
// anything else goes to the command-not-found handler.
StepResult ShowHelpTopic(Context& context, const std::string& word) {
  const App& level = context.app();
  if (word.empty()) {
    Out(level).Write(level.help->SubcommandHelp(level));
    return Continue();
  }
  // `level` is whatever level the help command runs under, so `zorvit cache help config` looks up
  // config among cache's subcommands.
  if (const Command* command = level.FindCommand(word)) {
    Out(level).Write(level.help->CommandHelp(*command));
    return Continue();
  }
  // A command-not-found hook, when set, decides the result for an unknown topic.
  if (level.commandNotFound) return level.commandNotFound(context, word);
  // Status 3 keeps an unknown topic apart from usage errors, which give 1.
  return ExitError{"No help topic for '" + word + "'", 3};
}

// `help push` shows push's help; a bare `help` shows the whole help of the level it runs under.
StepResult HelpAction(Context& context) {
  if (context.NArg() > 0) return ShowHelpTopic(context, context.First());
  Out(context.app()).Write(context.app().help->AppHelp(context.app()));
  return Continue();
}

// The default action of a parent level and of a leaf without an action: it prints the level's
// subcommand list rather than doing nothing.
StepResult SubcommandHelpAction(Context& context) {
  if (context.NArg() > 0) return ShowHelpTopic(context, context.First());
  Out(context.app()).Write(context.app().help->SubcommandHelp(context.app()));
  return Continue();
}

// The names nest: with level helpName "zorvit cache", command clear gets "zorvit cache clear".
void NameCommands(App& level) {
  for (Command& command : level.commands) command.helpName = level.helpName + " " + command.name;
}

// Declared ahead because RunParent and RunCommand call each other to descend the tree.
int RunCommand(const Command& command, Context& parent, const std::vector<std::string>& words);

// The flag of `flags` that the last word names when it takes a value and has
// none yet ("--ca-cert", not "--ca-cert=x" or a switch); null otherwise.
const Flag* AwaitedFlag(const std::vector<Flag>& flags, const std::vector<std::string>& words) {
  if (words.empty()) return nullptr;
  const std::string& last = words.back();
  // A word with '=' already carries its value, and a non-dash word is an argument, so neither
  // awaits anything.
  if (!last.starts_with("-") || last.find('=') != std::string::npos) return nullptr;
  // Both dash forms map to the bare name: "--ca-cert" gives "ca-cert" and "-k" gives "k".
  std::string name = last.substr(last.starts_with("--") ? 2 : 1);
  for (const Flag& flag : flags) {
    for (const std::string& flagName : flag.Names()) {
      // The first flag with that name decides; a switch takes no value, so nothing is awaited.
      if (flagName == name) return flag.kind != FlagKind::kSwitch ? &flag : nullptr;
    }
  }
  return nullptr;
}

// A parent command's level processes its words much like the top level.
int RunParent(const Command& command, Context& parent, const std::vector<std::string>& words) {
  const App& outer = parent.app();
  // `level` lives on this frame, and every deeper RunCommand call finishes inside this call, so
  // contexts that refer to it never outlive it.
  App level;
  level.name = outer.name + " " + command.name;
  level.helpName = level.name;
  level.usage = command.usage;
  level.version = outer.version;
  level.commands = command.subcommands.List();
  // Every parent level gets its own help command, so `help` works at each depth.
  level.commands.push_back(HelpCommand());
  NameCommands(level);
  level.flags = command.flags;
  if (!command.hideHelp) level.flags.push_back(HelpFlag());
  level.completion = command.completion ? command.completion : DefaultCompletion;
  level.action = command.action ? command.action : SubcommandHelpAction;
  // The hook, writer and help renderer are inherited, so nested output goes to the same place as
  // the top level's.
  level.commandNotFound = outer.commandNotFound;
  level.writer = outer.writer;
  level.help = outer.help;

  ParsedFlags parsed = ParseFlags(level.flags, words);
  Context context(level, parsed.flags, parsed.args, &parent, parent.CompletionRequested());
  terminal::Writer& out = Out(level);
  if (parsed.twoForms) {
    out.Write(*parsed.twoForms + "\n\n" + level.help->SubcommandHelp(level));
    return kUsageErrorStatus;
  }
  // This level completes only when no word names one of its subcommands; otherwise the request
  // travels down with the chosen command at the dispatch below. It comes before the failure check
  // so a half-typed line still completes.
  if (context.CompletionRequested() &&
      (context.NArg() == 0 || level.FindCommand(context.First()) == nullptr)) {
    level.completion(context);
    return 0;
  }
  if (parsed.failure) {
    out.Write("Incorrect Usage. " + *parsed.failure + "\n\n" + level.help->SubcommandHelp(level));
    return kUsageErrorStatus;
  }
  if (HasHelpFlag(context)) {
    out.Write(level.help->SubcommandHelp(level));
    return 0;
  }
  // `before` runs only once parsing and help are settled; a failing before returns its status
  // without printing this level's help.
  if (command.before) {
    if (StepResult before = command.before(context); !before.ok()) return HandleExit(before);
  }
  if (context.NArg() > 0) {
    if (const Command* chosen = level.FindCommand(context.First())) {
      // Tail() drops the command word, so the child sees only the words after it.
      return RunCommand(*chosen, context, context.Tail());
    }
  }
  return HandleExit(level.action(context));
}

// A leaf builds no level of its own: it uses the parent's App, so help text and the fallback hook
// come from the enclosing level.
int RunLeaf(const Command& command, Context& parent, const std::vector<std::string>& words) {
  const App& level = parent.app();
  terminal::Writer& out = Out(level);
  // The flags are copied so that adding the help switch leaves the command record untouched.
  std::vector<Flag> flags = command.flags;
  if (!command.hideHelp) flags.push_back(HelpFlag());

  // With skipFlagParsing every word stays a positional argument and the flag set is empty; this is
  // how `cf` receives its own flags untouched.
  ParsedFlags parsed = command.skipFlagParsing
                           ? ParsedFlags{FlagSet(flags), words, std::nullopt, std::nullopt}
                           : ParseFlags(flags, RearrangeLeafWords(words));
  Context context(level, parsed.flags, parsed.args, &parent, parent.CompletionRequested());
  // Actions can read the running command from the context; KindTimeout takes its cache kind from
  // this name.
  context.SetCommand(&command);
  if (parsed.twoForms) {
    out.Write(*parsed.twoForms + "\n\n" + level.help->CommandHelp(command));
    return kUsageErrorStatus;
  }
  // Completion at a leaf always returns 0 and never runs `before` or the action.
  if (context.CompletionRequested()) {
    // The value of a flag such as --ca-cert is the user's to type (a file
    // name, say): nothing is offered, so the shell completes it its own way,
    // unless the flag offers values of its own.
    const Flag* awaited = command.skipFlagParsing ? nullptr : AwaitedFlag(command.flags, words);
    // AwaitedFlag is given the raw words and the command's own flags, so the added help switch is
    // never considered.
    if (awaited) {
      if (awaited->valueCompletion) awaited->valueCompletion(context);
    } else if (command.completion) {
      command.completion(context);
    }
    return 0;
  }
  if (parsed.failure) {
    out.Write("Incorrect Usage: " + *parsed.failure + "\n\n" + level.help->CommandHelp(command));
    return kUsageErrorStatus;
  }
  // When help is hidden no help flag was added, so the check is skipped.
  if (!command.hideHelp && HasHelpFlag(context)) {
    out.Write(level.help->CommandHelp(command));
    return 0;
  }
  if (command.before) {
    if (StepResult before = command.before(context); !before.ok()) {
      // The before step's message is written together with the command's help before the exit
      // status is returned.
      out.Write(before.error().message + "\n\n" + level.help->CommandHelp(command));
      return HandleExit(before);
    }
  }
  return HandleExit(command.action ? command.action(context) : SubcommandHelpAction(context));
}

int RunCommand(const Command& command, Context& parent, const std::vector<std::string>& words) {
  // Any command with subcommands is treated as a level; everything else runs as a leaf.
  if (!command.subcommands.empty()) return RunParent(command, parent, words);
  return RunLeaf(command, parent, words);
}

}  // namespace

Flag HelpFlag() {
  // One switch answering to both --help and -h.
  return SwitchFlag("help, h", "show help");
}

// Only RunApp reads "version", so the switch matters only at the top level.
Flag VersionFlag() {
  return SwitchFlag("version, v", "print the version");
}

Command HelpCommand() {
  Command command;
  command.name = "help";
  command.aliases = {"h"};
  command.usage = "Shows a list of commands or help for one command";
  command.argsUsage = "[command]";
  // HelpAction resolves a topic against the level the command runs under.
  command.action = HelpAction;
  return command;
}

// Prints one name per line, covering every name a command answers to, in command order, and writes
// them all in a single call.
void DefaultCompletion(Context& context) {
  std::string out;
  for (const Command& command : context.app().commands) {
    for (const std::string& name : command.Names()) out += name + "\n";
  }
  Out(context.app()).Write(out);
}

bool AsksForCompletion(const std::vector<std::string>& words) {
  // The marker counts only as the last word; anywhere else it is an ordinary word.
  return !words.empty() && words.back() == kCompletionMarker;
}

int RunApp(App& app, const std::vector<std::string>& input) {
  // A copy is taken so that removing the marker leaves the caller's words intact.
  std::vector<std::string> words = input;
  bool completion = AsksForCompletion(words);
  if (completion) words.pop_back();
  // Top-level defaults are filled into `app` itself, so a second run sees them already set.
  NameCommands(app);
  if (!app.completion) app.completion = DefaultCompletion;
  if (!app.action) app.action = HelpAction;

  terminal::Writer& out = Out(app);
  ParsedFlags parsed = ParseFlags(app.flags, words);
  Context context(app, parsed.flags, parsed.args, nullptr, completion);
  if (parsed.twoForms) {
    out.Write(*parsed.twoForms + "\n" + app.help->AppHelp(app));
    return kUsageErrorStatus;
  }
  if (completion && (context.NArg() == 0 || app.FindCommand(context.First()) == nullptr)) {
    app.completion(context);
    return 0;
  }
  if (parsed.failure) {
    out.Write("Incorrect Usage. " + *parsed.failure + "\n\n" + app.help->AppHelp(app));
    return kUsageErrorStatus;
  }
  if (HasHelpFlag(context)) {
    out.Write(app.help->AppHelp(app));
    return 0;
  }
  // Checked after help, so `--help --version` prints help.
  if (context.Bool("version")) {
    out.Write(app.name + " version " + app.version + "\n");
    return 0;
  }
  if (context.NArg() > 0) {
    if (const Command* chosen = app.FindCommand(context.First())) {
      return RunCommand(*chosen, context, context.Tail());
    }
  }
  // With no arguments, or a first word that names no command, the app's action runs; HelpAction is
  // the default.
  return HandleExit(app.action(context));
}

}  // namespace zorvit::cli
