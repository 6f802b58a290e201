/*
 * Defines `user password`, which finds the account, takes the new password from `--password` or a
 * prompt, and sends it with ChangeUserPassword for that account's ID.
 */
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/user/subcommands.h"
#include "terminal/color.h"
#include "uaa/scim_accounts.h"

namespace zorvit::commands::uaa::user {
namespace {

cli::StepResult ChangePassword(cli::Context& context) {
  ScimSession session = OpenScim();
  // The account is found before its new password is asked for.
  zorvit::uaa::User user = FindUser(session, context.First());
  std::string password = context.String("password");
  // An empty flag value counts as absent, so the prompt asks for the new password twice.
  if (password.empty()) password = global::UI->AskForVerifiedPassword("New Password");

  global::UI->Say("Changing the password of user %s on service instance %s",
                  terminal::EntityNameColor(context.First()), session.InstanceName());
  // The password goes by account ID, not by the name typed.
  FailOn(zorvit::uaa::ChangeUserPassword(*session.scim, user.ID, password));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command PasswordCommand() {
  return OneArgumentCommand(
      "password", "", "Change the password of a user account on the targeted Zorvit UAA instance",
      kUserNameArgument, {cli::SecretFlag("password, p", "The new `user password`")},
      ChangePassword);
}

}  // namespace zorvit::commands::uaa::user
