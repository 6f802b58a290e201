#include "commands/uaa/group/groups_command.h"

#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "uaa/scim_groups.h"

namespace zorvit::commands::uaa::group {
namespace {

cli::StepResult ListGroups(cli::Context& context) {
  zorvit::uaa::ListRange range = ListRangeOf(context);
  ScimSession session = OpenScim();
  SayJson(ListJson(ValueOrFail(zorvit::uaa::ListGroups(*session.scim, range))));
  return std::nullopt;
}

}  // namespace

cli::Command GroupsCommand() {
  cli::Command command;
  command.name = "groups";
  command.usage = "List groups on the targeted Zorvit UAA instance";
  command.flags = PagingFlags();
  command.action = ListGroups;
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa::group
