/*
 * Looks up one service instance by name and prints its credentials through ServiceInfo, rejecting
 * any call without exactly one argument before the action runs.
 */
#include "commands/serviceinfo/service_info_command.h"

#include "cf/lookup.h"
#include "cli/context.h"
#include "commands/helpers/service_info.h"
#include "global/global.h"
#include "terminal/color.h"

namespace zorvit::commands::serviceinfo {
namespace {

cli::StepResult CheckArguments(cli::Context& context) {
  // Runs as the before step, so PrintInfo can rely on First being the only argument.
  if (context.NArg() != 1) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
}

cli::StepResult PrintInfo(cli::Context& context) {
  std::string name = context.First();
  // Nothing back means no usable instance by that name, and the command fails before any app or
  // binding is made.
  std::optional<cf::Item> instance = cf::Lookup->InstanceForInstanceName(name);
  if (!instance) {
    global::UI->Failed("Unique service instance %s not found", terminal::EntityNameColor(name));
  }
  helpers::ServiceInfo->PrintFor(*instance);
  return cli::Continue();
}

void CompleteInstanceName(cli::Context& context) {
  // Names are offered only for the first argument; once one is given, nothing more is suggested.
  if (context.NArg() > 0) return;
  for (const std::string& name : cf::Lookup->ServiceInstances()) global::UI->Say(name);
}

}  // namespace

cli::Command ServiceInfoCommand() {
  cli::Command command;
  command.name = "service-info";
  command.shortName = "si";
  command.usage = "List info for a service instance";
  command.argsUsage = "SERVICE_INSTANCE";
  command.before = CheckArguments;
  command.action = PrintInfo;
  command.completion = CompleteInstanceName;
  return command;
}

}  // namespace zorvit::commands::serviceinfo
