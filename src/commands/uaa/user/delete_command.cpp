/*
 * Defines `user delete`, which resolves USER_NAME to an account with GetUser and then deletes that
 * account by its ID.
 */
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/user/subcommands.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::user {
namespace {

cli::StepResult Delete(cli::Context& context) {
  ScimSession session = OpenScim();
  std::string userName = context.First();
  std::string shownName = terminal::EntityNameColor(userName);
  // Accounts are deleted by their id, so the name is looked up first.
  std::optional<zorvit::uaa::User> user = ValueOrFail(session.scim->GetUser(userName));
  // The dereference of `user` below relies on Failed not returning.
  if (!user) global::UI->Failed("User %s not found.", shownName);

  global::UI->Say("Deleting user %s on service instance %s", shownName, session.InstanceName());
  FailOn(session.scim->DeleteUser(user->ID));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command DeleteCommand() {
  return OneArgumentCommand("delete", "d",
                            "Delete a user account on the targeted Zorvit UAA instance",
                            kUserNameArgument, {}, Delete);
}

}  // namespace zorvit::commands::uaa::user
