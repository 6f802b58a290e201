/*
 * Builds `uaa target`: with one argument it first makes the stored row with that number the
 * current target, then prints the current target in both cases.
 */
#include <optional>

#include "base/numbers.h"
#include "cli/context.h"
#include "commands/uaa/subcommands.h"
#include "global/global.h"
#include "uaac/targets.h"

namespace zorvit::commands::uaa {
namespace {

cli::StepResult TargetBefore(cli::Context& context) {
  if (context.NArg() >= 2) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
}

cli::StepResult Target(cli::Context& context) {
  if (context.NArg() == 1) {
    // "abc" ends the command with "Invalid ID." before the store is touched; any integer goes to
    // SetCurrentForID as it is.
    std::optional<std::int64_t> id = base::ParseInt(context.First());
    if (!id) global::UI->Failed("Invalid ID.");
    uaac::Targets->SetCurrentForID(*id);
  }
  uaac::Targets->PrintCurrent();
  return cli::Continue();
}

}  // namespace

cli::Command TargetCommand() {
  cli::Command command;
  command.name = "target";
  command.shortName = "t";
  command.usage = "Set or view the targeted Zorvit UAA instance and context";
  command.argsUsage = "[ID]";
  command.before = TargetBefore;
  command.action = Target;
  return command;
}

}  // namespace zorvit::commands::uaa
