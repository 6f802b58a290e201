/*
 * Deletes one client registration by the ID given. It announces the client and the service
 * instance, sends DeleteClient, and prints OK; the command takes no flags.
 */
#include "cli/context.h"
#include "commands/uaa/client/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::client {
namespace {

cli::StepResult Delete(cli::Context& context) {
  ScimSession session = OpenScim();
  // A client is addressed directly by the ID typed, so no lookup comes before the delete, unlike
  // for groups.
  std::string clientID = context.First();
  global::UI->Say("Deleting client %s on service instance %s", terminal::EntityNameColor(clientID),
                  session.InstanceName());
  FailOn(session.scim->DeleteClient(clientID));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command DeleteCommand() {
  return OneArgumentCommand("delete", "d",
                            "Delete a client registered with the targeted Zorvit UAA instance",
                            kClientIdArgument, {}, Delete);
}

}  // namespace zorvit::commands::uaa::client
