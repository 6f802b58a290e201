/*
 * Registers a new client. Create builds the registration from the CLIENT_ID argument, a secret and
 * the shared client flags, then sends it with CreateClient. Its flags are the nine shared client
 * flags plus --secret, which only create takes.
 */
#include "cli/context.h"
#include "commands/uaa/client/client_flags.h"
#include "commands/uaa/client/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::client {
namespace {

std::vector<cli::Flag> CreateFlags() {
  std::vector<cli::Flag> flags = ClientFlags();
  // Only create gets --secret. Update reuses ClientFlags without it, so an update never sets a
  // secret.
  flags.push_back(cli::SecretFlag("secret, s", "The `secret` for the client"));
  return flags;
}

cli::StepResult Create(cli::Context& context) {
  ScimSession session = OpenScim();
  CommandFlagDestinations flags = ReadClientFlags(context);
  zorvit::uaa::Client client;
  client.ID = context.First();
  // An empty --secret counts as not given. The user is then asked for a verified secret before any
  // message is printed or any request is sent.
  client.Secret =
      flags.Secret.empty() ? global::UI->AskForVerifiedPassword("Client Secret") : flags.Secret;
  // Applied to a client that holds only an ID and a secret. Fields whose flags were not given stay
  // as default-constructed.
  ApplyClientFlags(flags, client);

  global::UI->Say("Registering client %s on service instance %s",
                  terminal::EntityNameColor(client.ID), session.InstanceName());
  FailOn(session.scim->CreateClient(client));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command CreateCommand() {
  return OneArgumentCommand("create", "c",
                            "Register a client with the targeted Zorvit UAA instance",
                            kClientIdArgument, CreateFlags(), Create);
}

}  // namespace zorvit::commands::uaa::client
