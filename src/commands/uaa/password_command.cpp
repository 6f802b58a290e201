#include <optional>
#include <string>

#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/subcommands.h"
#include "global/global.h"
#include "terminal/color.h"
#include "uaa/scim_accounts.h"
#include "uaac/targets.h"

namespace zorvit::commands::uaa {
namespace {

cli::StepResult NoArguments(cli::Context& context) {
  if (context.NArg() != 0) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
}

// Only a user's log-in has a password to change. Checked on the context as
// stored, so that a client's log-in is refused before anything is asked or
// sent, a token renewal included.
void RequireUserLogin() {
  uaac::Context context = uaac::Targets->GetCurrentAsStored().context;
  if (!context.UserID.empty()) return;
  if (!context.UserName.empty()) {
    global::UI->Failed(
        "The log-in of user %s holds no user ID. Log in again using the '%s uaa login' command",
        terminal::EntityNameColor(context.UserName), global::kName);
  }
  global::UI->Failed(
      "The current context is client %s's own: changing a password needs a user's log-in. "
      "Log in as the user using the '%s uaa login UAA_INSTANCE CLIENT_ID USERNAME' command",
      terminal::EntityNameColor(context.ClientID), global::kName);
}

// The flag's value, else the answer to "Current Password", typed without
// echo; an empty one (no terminal to ask at, or nothing typed) ends the
// command before the new password is asked for.
std::string OldPassword(const cli::Context& context) {
  std::string old = context.String("old");
  if (old.empty()) old = global::UI->AskForPassword("Current Password");
  if (old.empty()) {
    global::UI->Failed(
        "The current password is needed: type it at a terminal or give it with --old");
  }
  return old;
}

cli::StepResult ChangeOwn(cli::Context& context) {
  RequireUserLogin();
  std::string old = OldPassword(context);
  std::string password = context.String("password");
  if (password.empty()) password = global::UI->AskForVerifiedPassword("New Password");

  ScimSession session = OpenScim();
  global::UI->Say("Changing the password of user %s on service instance %s",
                  terminal::EntityNameColor(session.current.context.UserName),
                  session.InstanceName());
  FailOn(
      zorvit::uaa::ChangeOwnPassword(*session.scim, session.current.context.UserID, old, password));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command PasswordCommand() {
  cli::Command command;
  command.name = "password";
  command.usage = "Change the password of the current user on the targeted Zorvit UAA instance";
  command.flags = {
      cli::SecretFlag("old", "The current `password`"),
      cli::SecretFlag("password, p", "The new `password`"),
  };
  command.before = NoArguments;
  command.action = ChangeOwn;
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa
