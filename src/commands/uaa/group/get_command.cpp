/*
 * Prints one group as JSON. The group is found by its display name through FindGroup.
 */
#include "cli/context.h"
#include "commands/uaa/group/subcommands.h"
#include "commands/uaa/scim_steps.h"

namespace zorvit::commands::uaa::group {
namespace {

cli::StepResult Get(cli::Context& context) {
  ScimSession session = OpenScim();
  SayJson(zorvit::uaa::ToJson(FindGroup(session, context.First())));
  return cli::Continue();
}

}  // namespace

cli::Command GetCommand() {
  return OneArgumentCommand("get", "g", "Get a group from the targeted Zorvit UAA instance",
                            kGroupNameArgument, {}, Get);
}

}  // namespace zorvit::commands::uaa::group
