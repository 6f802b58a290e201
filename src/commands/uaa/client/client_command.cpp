/*
 * Builds the `client` command record, whose own action is absent and whose five subcommands come
 * from subcommands.h.
 */
#include "commands/uaa/client/client_command.h"

#include "commands/uaa/client/subcommands.h"

namespace zorvit::commands::uaa::client {

cli::Command ClientCommand() {
  cli::Command command;
  command.name = "client";
  command.shortName = "cl";
  command.usage = "Manage clients registered with the targeted Zorvit UAA instance";
  // The list is produced by this lambda through Subcommands::Later instead of being built at this
  // point.
  command.subcommands = cli::Subcommands::Later([] {
    return cli::CommandList(CreateCommand(), GetCommand(), UpdateCommand(), DeleteCommand(),
                            SecretCommand());
  });
  return command;
}

}  // namespace zorvit::commands::uaa::client
