/*
 * Builds the `user` command record, short name "u", from the factories declared in subcommands.h.
 */
#include "commands/uaa/user/user_command.h"

#include "commands/uaa/user/subcommands.h"

namespace zorvit::commands::uaa::user {

cli::Command UserCommand() {
  cli::Command command;
  command.name = "user";
  command.shortName = "u";
  command.usage = "Manage user accounts on the targeted Zorvit UAA instance";
  // The eight subcommand records are made only when the callback runs.
  command.subcommands = cli::Subcommands::Later([] {
    return cli::CommandList(CreateCommand(), GetCommand(), UpdateCommand(), DeleteCommand(),
                            PasswordCommand(), ActivateCommand(), DeactivateCommand(),
                            UnlockCommand());
  });
  return command;
}

}  // namespace zorvit::commands::uaa::user
