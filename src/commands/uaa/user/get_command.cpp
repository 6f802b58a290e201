/*
 * Defines `user get`, which looks up one account by user name and prints it as JSON.
 */
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/user/subcommands.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::user {
namespace {

cli::StepResult Get(cli::Context& context) {
  ScimSession session = OpenScim();
  std::string userName = context.First();
  // A request error fails here; a missing account gives an empty optional and the "not found"
  // failure below.
  std::optional<zorvit::uaa::User> user = ValueOrFail(session.scim->GetUser(userName));
  if (!user) global::UI->Failed("User %s not found.", terminal::EntityNameColor(userName));
  // The whole account is printed, as ToJson renders it.
  SayJson(zorvit::uaa::ToJson(*user));
  return cli::Continue();
}

}  // namespace

cli::Command GetCommand() {
  return OneArgumentCommand("get", "g", "Get a user account from the targeted Zorvit UAA instance",
                            kUserNameArgument, {}, Get);
}

}  // namespace zorvit::commands::uaa::user
