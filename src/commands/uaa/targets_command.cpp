/*
 * Builds `uaa targets`, whose action prints every stored target and context; with no before step,
 * the argument count is never checked.
 */
#include "cli/context.h"
#include "commands/uaa/subcommands.h"
#include "uaac/targets.h"

namespace zorvit::commands::uaa {

cli::Command TargetsCommand() {
  cli::Command command;
  command.name = "targets";
  command.usage = "Display all Zorvit UAA targets and contexts";
  // Any arguments are ignored.
  command.action = [](cli::Context&) -> cli::StepResult {
    uaac::Targets->PrintAll();
    return cli::Continue();
  };
  return command;
}

}  // namespace zorvit::commands::uaa
