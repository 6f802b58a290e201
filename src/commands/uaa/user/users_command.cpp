#include "commands/uaa/user/users_command.h"

#include "cli/context.h"
#include "commands/uaa/scim_steps.h"

namespace zorvit::commands::uaa::user {
namespace {

cli::StepResult ListUsers(cli::Context& context) {
  zorvit::uaa::ListRange range = ListRangeOf(context);
  ScimSession session = OpenScim();
  SayJson(ListJson(ValueOrFail(zorvit::uaa::ListUsers(*session.scim, range))));
  return std::nullopt;
}

}  // namespace

cli::Command UsersCommand() {
  cli::Command command;
  command.name = "users";
  command.usage = "List user accounts on the targeted Zorvit UAA instance";
  command.flags = PagingFlags();
  command.action = ListUsers;
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa::user
