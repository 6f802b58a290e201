#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/user/subcommands.h"
#include "commands/uaa/user/user_flags.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::user {
namespace {

cli::StepResult Update(cli::Context& context) {
  ScimSession session = OpenScim();
  std::string userName = context.First();
  std::string shownName = terminal::EntityNameColor(userName);

  global::UI->Say("Checking if user %s exists on service instance %s", shownName,
                  session.InstanceName());
  std::optional<zorvit::uaa::User> user = ValueOrFail(session.scim->GetUser(userName));
  if (!user) global::UI->Failed("User %s not found.", shownName);
  global::UI->Ok();

  // The account goes back as it was read except where a flag says otherwise;
  // the version read makes the server refuse the write if it changed since.
  ApplyUserFlags(ReadUserFlags(context), *user);
  global::UI->Say("");
  global::UI->Say("Updating user %s on service instance %s", shownName, session.InstanceName());
  FailOn(session.scim->PutUser(*user));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command UpdateCommand() {
  return OneArgumentCommand("update", "u",
                            "Update a user account on the targeted Zorvit UAA instance",
                            kUserNameArgument, UserFlags(), Update);
}

}  // namespace zorvit::commands::uaa::user
