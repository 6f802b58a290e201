// `user activate` and `user deactivate` differ only in the state they set.
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/user/subcommands.h"
#include "terminal/color.h"
#include "uaa/scim_accounts.h"

namespace zorvit::commands::uaa::user {
namespace {

cli::Step SetActive(bool active) {
  return [active](cli::Context& context) -> cli::StepResult {
    ScimSession session = OpenScim();
    // The version read goes with the change, which the server then refuses
    // if the account changed in between.
    zorvit::uaa::User user = FindUser(session, context.First());
    global::UI->Say(active ? "Activating user %s on service instance %s"
                           : "Deactivating user %s on service instance %s",
                    terminal::EntityNameColor(context.First()), session.InstanceName());
    FailOn(zorvit::uaa::SetUserActive(*session.scim, user, active));
    global::UI->Ok();
    return cli::Continue();
  };
}

}  // namespace

cli::Command ActivateCommand() {
  return OneArgumentCommand("activate", "",
                            "Activate a user account on the targeted Zorvit UAA instance",
                            kUserNameArgument, {}, SetActive(true));
}

cli::Command DeactivateCommand() {
  return OneArgumentCommand("deactivate", "",
                            "Deactivate a user account on the targeted Zorvit UAA instance",
                            kUserNameArgument, {}, SetActive(false));
}

}  // namespace zorvit::commands::uaa::user
