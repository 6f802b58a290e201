#include "commands/uaa/group/groups_command.h"

#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "uaa/scim_groups.h"

namespace zorvit::commands::uaa::group {
namespace {

cli::StepResult ListGroups(cli::Context& context) {
  std::int64_t start = context.Int("start");
  std::int64_t count = context.Int("count");
  ScimSession session = OpenScim();
  SayJson(ListJson(ValueOrFail(zorvit::uaa::GetGroups(*session.scim, start, count))));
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
