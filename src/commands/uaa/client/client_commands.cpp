/*
 * Builds the `uaa clients` and `uaa client` command records with their flags and usage texts.
 * Every action here is NotAvailableYet, which prints that the command line is not available in
 * this build and exits with code 1.
 */
#include "commands/uaa/client/client_commands.h"

#include "commands/helpers/pending.h"

namespace zorvit::commands::uaa::client {
namespace {

// Nine text flags shared by create and update; the validities are text too, not number flags.
std::vector<cli::Flag> ClientFlags() {
  return {
      cli::TextFlag("name", "The `name` of the client"),
      cli::TextFlag("scope", "Comma separated list of `scopes` on the client"),
      cli::TextFlag("authorized_grant_types",
                    "Comma separated list of `grant-types` for the client"),
      cli::TextFlag("authorities", "Comma separated list of `authorities` on the client"),
      cli::TextFlag("access_token_validity", "Validity of the access token in seconds"),
      cli::TextFlag("refresh_token_validity", "Validity of the refresh token in seconds"),
      cli::TextFlag("redirect_uri",
                    "Comma separated list of `uri` to redirect to on grant/deny of access request"),
      cli::TextFlag("autoapprove", "Comma separated list of auto approve `scopes` on the client"),
      cli::TextFlag("signup_redirect_url", "The `url` to redirect to when signing up"),
  };
}

// Every leaf takes a CLIENT_ID argument and no action of its own.
cli::Command Leaf(std::string name, std::string shortName, std::string usage,
                  std::vector<cli::Flag> flags = {}) {
  cli::Command command;
  command.name = std::move(name);
  command.shortName = std::move(shortName);
  command.usage = std::move(usage);
  command.argsUsage = "CLIENT_ID";
  command.flags = std::move(flags);
  // Reads command.name, already moved in, not the moved-from parameter: Leaf("get", …) yields the
  // message "'uaa client get' is not available in this build yet.".
  command.action = helpers::NotAvailableYet("uaa client " + command.name);
  return command;
}

}  // namespace

cli::Command ClientsCommand() {
  cli::Command command;
  command.name = "clients";
  command.usage = "List client registrations on the targeted Zorvit UAA instance";
  // Defaults show 100 results from index 0 when neither flag is given.
  command.flags = {
      cli::NumberFlag("start", "Show results starting at this `index`", 0),
      cli::NumberFlag("count", "The `count` of results to show", 100),
  };
  command.action = helpers::NotAvailableYet("uaa clients");
  return command;
}

cli::Command ClientCommand() {
  std::vector<cli::Flag> createFlags = ClientFlags();
  // Only create gets the secret flag; update takes a fresh ClientFlags without it, and get and
  // delete take no flags.
  createFlags.push_back(cli::SecretFlag("secret, s", "The `secret` for the client"));

  cli::Command command;
  command.name = "client";
  command.shortName = "cl";
  command.usage = "Manage clients registered with the targeted Zorvit UAA instance";
  command.subcommands = {
      Leaf("create", "c", "Register a client with the targeted Zorvit UAA instance", createFlags),
      Leaf("get", "g", "Get a client registered with the targeted Zorvit UAA instance"),
      Leaf("update", "u", "Update a client registered with the targeted Zorvit UAA instance",
           ClientFlags()),
      Leaf("delete", "d", "Delete a client registered with the targeted Zorvit UAA instance"),
  };
  return command;
}

}  // namespace zorvit::commands::uaa::client
