/*
 * Defines `user unlock`, which finds the account by name and calls UnlockUser with its ID.
 */
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/user/subcommands.h"
#include "terminal/color.h"
#include "uaa/scim_accounts.h"

namespace zorvit::commands::uaa::user {
namespace {

cli::StepResult Unlock(cli::Context& context) {
  ScimSession session = OpenScim();
  // FindUser fails for an unknown name before anything is said about unlocking.
  zorvit::uaa::User user = FindUser(session, context.First());
  global::UI->Say("Unlocking user %s on service instance %s",
                  terminal::EntityNameColor(context.First()), session.InstanceName());
  FailOn(zorvit::uaa::UnlockUser(*session.scim, user.ID));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command UnlockCommand() {
  return OneArgumentCommand("unlock", "",
                            "Unlock a user account on the targeted Zorvit UAA instance",
                            kUserNameArgument, {}, Unlock);
}

}  // namespace zorvit::commands::uaa::user
