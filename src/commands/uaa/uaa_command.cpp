#include "commands/uaa/uaa_command.h"

#include "commands/helpers/pending.h"
#include "commands/uaa/client/client_command.h"
#include "commands/uaa/client/clients_command.h"
#include "commands/uaa/user/user_command.h"
#include "commands/uaa/user/users_command.h"

namespace zorvit::commands::uaa {
namespace {

cli::Command LoginCommand() {
  cli::Command command;
  command.name = "login";
  command.shortName = "l";
  command.usage = "Login and target the specified Zorvit UAA instance";
  command.argsUsage = "UAA_INSTANCE CLIENT_ID [USERNAME]";
  command.flags = {
      cli::TextFlag("ca-cert",
                    "Use the given CA certificate `file` to validate the target's SSL certificate"),
      cli::SwitchFlag("skip-ssl-validation",
                      "Do not attempt to validate the target's SSL certificate"),
      cli::SecretFlag("secret, s", "The `secret` for the client"),
      cli::TextFlag("scope", "Comma separated list of `scopes` to request"),
      cli::SecretFlag("password, p", "The user `password`"),
  };
  command.action = helpers::NotAvailableYet("uaa login");
  return command;
}

cli::Command TargetCommand() {
  cli::Command command;
  command.name = "target";
  command.shortName = "t";
  command.usage = "Set or view the targeted Zorvit UAA instance and context";
  command.argsUsage = "[ID]";
  command.action = helpers::NotAvailableYet("uaa target");
  return command;
}

cli::Command TargetsCommand() {
  cli::Command command;
  command.name = "targets";
  command.usage = "Display all Zorvit UAA targets and contexts";
  command.action = helpers::NotAvailableYet("uaa targets");
  return command;
}

}  // namespace

cli::Command UaaCommand() {
  cli::Command command;
  command.name = "uaa";
  command.usage = "Manage Zorvit UAA instance";
  command.subcommands = {LoginCommand(),           TargetCommand(),         TargetsCommand(),
                         client::ClientsCommand(), client::ClientCommand(), user::UsersCommand(),
                         user::UserCommand()};
  return command;
}

}  // namespace zorvit::commands::uaa
