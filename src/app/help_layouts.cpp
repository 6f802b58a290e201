/*
 * Builds zorvit's three help screens as lists of lines, joins them with newlines and passes the
 * text through cli::AlignColumns so that tab-separated columns line up. The constructor colours
 * each heading once. AppHelp, CommandHelp and SubcommandHelp reuse those heading strings and add
 * flag and command rows through the helpers below.
 */
#include "app/help_layouts.h"

#include <vector>

#include "terminal/color.h"

namespace zorvit::app {
namespace {

// Every entry gets its own newline, so an empty entry becomes a blank line in the output.
std::string Render(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return cli::AlignColumns(text);
}

// Each flag row is indented three spaces, and the trailing "   " line separates the block from
// what follows.
void AddFlagLines(std::vector<std::string>& lines, const std::vector<cli::Flag>& flags) {
  for (const cli::Flag& flag : flags) lines.push_back("   " + cli::FlagLine(flag));
  lines.push_back("   ");
}

void AddCommandLines(std::vector<std::string>& lines, const std::vector<cli::Command>& commands) {
  for (const cli::Command& command : commands) lines.push_back(cli::CommandLine(command));
}

}  // namespace

HelpLayouts::HelpLayouts()
    : name_(terminal::HeaderColor("NAME:")),
      usage_(terminal::HeaderColor("USAGE:")),
      version_(terminal::HeaderColor("VERSION:")),
      commands_(terminal::HeaderColor("COMMANDS:")),
      environment_(terminal::HeaderColor("ENVIRONMENT VARIABLES:")),
      globalOptions_(terminal::HeaderColor("GLOBAL OPTIONS:")),
      options_(terminal::HeaderColor("OPTIONS:")),
      note_(terminal::HeaderColor("NOTE: This is a beta release under Zorvit Labs.")) {}

std::string HelpLayouts::AppHelp(const cli::App& level) const {
  std::vector<std::string> lines{name_, "   " + level.name + " - " + level.usage, "", usage_};
  std::string usage = "   " + level.helpName + " ";
  if (!level.flags.empty()) usage += "[global options]";
  // Example: a level named zorvit with flags and commands gives "   zorvit [global options]
  // command [command options] [arguments...]".
  if (!level.commands.empty()) usage += " command [command options]";
  lines.push_back(usage + " [arguments...]");
  lines.push_back("   ");
  if (!level.version.empty()) {
    lines.insert(lines.end(), {version_, "   " + level.version, "   "});
  }
  if (!level.commands.empty()) {
    lines.push_back(commands_);
    AddCommandLines(lines, level.commands);
    lines.push_back("");
  }
  // The environment section is fixed text, written for every level; the tab splits each variable
  // from its description for the alignment.
  lines.insert(
      lines.end(),
      {environment_, "  ZORVIT_NO_CACHE=true\tDo not use the cache to lookup apps and services",
       "  ZORVIT_NO_CF_BYPASS=true\tDo not try to run an unknown command as a CF CLI command",
       "  "});
  if (!level.flags.empty()) {
    lines.push_back(globalOptions_);
    AddFlagLines(lines, level.flags);
  }
  lines.insert(lines.end(), {"", note_});
  return Render(lines);
}

std::string HelpLayouts::CommandHelp(const cli::Command& command) const {
  // Unlike AppHelp, no blank lines separate these sections.
  std::vector<std::string> lines{name_, "   " + command.helpName + " - " + command.usage, usage_};
  std::string usage = "   " + command.helpName;
  if (!command.flags.empty()) usage += " [command options]";
  // A command's own argsUsage, when set, replaces the generic "[arguments...]".
  lines.push_back(usage + " " + (command.argsUsage.empty() ? "[arguments...]" : command.argsUsage));
  if (!command.flags.empty()) {
    lines.push_back(options_);
    AddFlagLines(lines, command.flags);
  }
  return Render(lines);
}

std::string HelpLayouts::SubcommandHelp(const cli::App& level) const {
  std::vector<std::string> lines{name_, "   " + level.helpName + " - " + level.usage, usage_};
  std::string usage = "   " + level.helpName + " command";
  if (!level.flags.empty()) usage += " [command options]";
  lines.push_back(usage + " [arguments...]");
  // The COMMANDS section is written even when level.commands is empty, unlike in AppHelp.
  lines.push_back(commands_);
  AddCommandLines(lines, level.commands);
  lines.push_back("");
  if (!level.flags.empty()) {
    lines.push_back(options_);
    AddFlagLines(lines, level.flags);
  }
  return Render(lines);
}

}  // namespace zorvit::app
