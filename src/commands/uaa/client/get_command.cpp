/*
 * Prints one client registration as JSON, fetched with GetClient by the ID given.
 */
#include "cli/context.h"
#include "commands/uaa/client/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::client {
namespace {

cli::StepResult Get(cli::Context& context) {
  ScimSession session = OpenScim();
  std::string clientID = context.First();
  // ValueOrFail handles a failed request. An empty optional then means the server knows no such
  // client.
  std::optional<zorvit::uaa::Client> client = ValueOrFail(session.scim->GetClient(clientID));
  // The dereference below assumes that Failed does not return.
  if (!client) global::UI->Failed("Client %s not found.", terminal::EntityNameColor(clientID));
  SayJson(zorvit::uaa::ToJson(*client));
  return cli::Continue();
}

}  // namespace

cli::Command GetCommand() {
  return OneArgumentCommand("get", "g",
                            "Get a client registered with the targeted Zorvit UAA instance",
                            kClientIdArgument, {}, Get);
}

}  // namespace zorvit::commands::uaa::client
