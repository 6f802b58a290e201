/*
 * Lists external group mappings as JSON: all of them, or with a group name only that group's. The
 * name is resolved to a group ID first. Then the whole list is fetched and filtered here.
 */
#include <optional>
#include <vector>

#include "cli/context.h"
#include "commands/uaa/group/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "uaa/group_mapping.h"
#include "uaa/scim_group_mappings.h"

namespace zorvit::commands::uaa::group {
namespace {

cli::StepResult RequireAtMostOneArgument(cli::Context& context) {
  // Zero or one argument is allowed; two or more give "Incorrect Usage".
  if (context.NArg() > 1) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
}

cli::StepResult ListMappings(cli::Context& context) {
  ScimSession session = OpenScim();
  std::optional<std::string> groupID;
  // The group is looked up before the list is fetched, and only its ID is kept.
  if (context.NArg() == 1) groupID = FindGroup(session, context.First()).ID;
  std::optional<std::vector<zorvit::uaa::GroupMapping>> mappings =
      ValueOrFail(zorvit::uaa::ListGroupMappings(*session.scim));
  // The server lists every group's mappings: one group's are picked out here.
  if (mappings && groupID) {
    // Mappings are matched by group ID, the field they carry, not by name.
    std::erase_if(*mappings, [&](const auto& mapping) { return mapping.GroupID != *groupID; });
  }
  SayJson(ListJson(mappings));
  return cli::Continue();
}

// A hint is given only while no argument is present; the command has no flags to offer afterwards.
void GroupOnly(cli::Context& context) {
  if (context.NArg() > 0) return;
  global::UI->Say(std::string("Enter: ") + kGroupNameArgument);
  global::UI->Say("_");
}

}  // namespace

cli::Command MappingsCommand() {
  cli::Command command;
  command.name = "mappings";
  command.usage = "List the external groups mapped to groups on the targeted Zorvit UAA instance";
  command.argsUsage = std::string("[") + kGroupNameArgument + "]";
  command.before = RequireAtMostOneArgument;
  command.action = ListMappings;
  command.completion = GroupOnly;
  return command;
}

}  // namespace zorvit::commands::uaa::group
