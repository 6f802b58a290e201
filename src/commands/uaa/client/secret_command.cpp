#include "cli/context.h"
#include "commands/uaa/client/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"
#include "uaa/scim_accounts.h"

namespace zorvit::commands::uaa::client {
namespace {

cli::StepResult ChangeSecret(cli::Context& context) {
  ScimSession session = OpenScim();
  std::string clientID = context.First();
  std::string secret = context.String("secret");
  if (secret.empty()) secret = global::UI->AskForVerifiedPassword("New Client Secret");

  global::UI->Say("Changing the secret of client %s on service instance %s",
                  terminal::EntityNameColor(clientID), session.InstanceName());
  FailOn(zorvit::uaa::ChangeClientSecret(*session.scim, clientID, secret));
  global::UI->Ok();
  return std::nullopt;
}

}  // namespace

cli::Command SecretCommand() {
  return OneArgumentCommand(
      "secret", "",
      "Change the secret of a client registered with the targeted Zorvit UAA instance",
      kClientIdArgument, {cli::SecretFlag("secret, s", "The new `secret` for the client")},
      ChangeSecret);
}

}  // namespace zorvit::commands::uaa::client
