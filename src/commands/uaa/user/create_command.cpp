/*
 * Defines `user create`, which makes one account from the USER_NAME argument, a password (from its
 * flag or a prompt) and the shared user flags. The account is filled locally and sent with one
 * CreateUser call.
 */
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/user/subcommands.h"
#include "commands/uaa/user/user_flags.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::user {
namespace {

// The shared user flags, plus a password flag that only create has.
std::vector<cli::Flag> CreateFlags() {
  std::vector<cli::Flag> flags = UserFlags();
  flags.push_back(cli::SecretFlag("password, p", "The `user password`"));
  return flags;
}

// The session is opened before anything is read, so a missing target fails before any prompt.
cli::StepResult Create(cli::Context& context) {
  ScimSession session = OpenScim();
  CommandFlagDestinations flags = ReadUserFlags(context);
  zorvit::uaa::User user;
  user.UserName = context.First();
  // An empty password flag counts as not given, so `--password ""` still prompts for a password
  // that must be typed twice.
  user.Password =
      flags.Password.empty() ? global::UI->AskForVerifiedPassword("Password") : flags.Password;
  ApplyUserFlags(flags, user);

  global::UI->Say("Creating user %s on service instance %s",
                  terminal::EntityNameColor(user.UserName), session.InstanceName());
  // FailOn ends the command on a failed create, so Ok is said only after the server accepted the
  // account.
  FailOn(session.scim->CreateUser(user));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command CreateCommand() {
  return OneArgumentCommand("create", "c",
                            "Create a user account on the targeted Zorvit UAA instance",
                            kUserNameArgument, CreateFlags(), Create);
}

}  // namespace zorvit::commands::uaa::user
