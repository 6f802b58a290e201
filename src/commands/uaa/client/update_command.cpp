#include "cli/context.h"
#include "commands/uaa/client/client_flags.h"
#include "commands/uaa/client/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::client {
namespace {

cli::StepResult Update(cli::Context& context) {
  ScimSession session = OpenScim();
  std::string clientID = context.First();
  std::string shownID = terminal::EntityNameColor(clientID);

  global::UI->Say("Checking if client %s exists on service instance %s", shownID,
                  session.InstanceName());
  std::optional<zorvit::uaa::Client> client = ValueOrFail(session.scim->GetClient(clientID));
  if (!client) global::UI->Failed("Client %s not found.", shownID);
  global::UI->Ok();

  // What the server returned goes back unchanged except where a flag says
  // otherwise; it carries no secret, so the secret stays as it is.
  ApplyClientFlags(ReadClientFlags(context), *client);
  global::UI->Say("");
  global::UI->Say("Updating client %s on service instance %s", shownID, session.InstanceName());
  FailOn(session.scim->PutClient(*client));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command UpdateCommand() {
  return OneArgumentCommand("update", "u",
                            "Update a client registered with the targeted Zorvit UAA instance",
                            kClientIdArgument, ClientFlags(), Update);
}

}  // namespace zorvit::commands::uaa::client
