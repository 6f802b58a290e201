/*
 * Builds the `uaa` command record, whose subcommands come from the uaa, client, user and group
 * command factories. The list is built through a callback, and the order in which it lists them is
 * the order they are given to cli::CommandList.
 */
#include "commands/uaa/uaa_command.h"

#include "commands/uaa/client/client_command.h"
#include "commands/uaa/client/clients_command.h"
#include "commands/uaa/group/group_command.h"
#include "commands/uaa/group/groups_command.h"
#include "commands/uaa/subcommands.h"
#include "commands/uaa/user/user_command.h"
#include "commands/uaa/user/users_command.h"

namespace zorvit::commands::uaa {

cli::Command UaaCommand() {
  cli::Command command;
  command.name = "uaa";
  command.usage = "Manage Zorvit UAA instance";
  // The subcommand records are made only when the callback runs, not while this record is built.
  command.subcommands = cli::Subcommands::Later([] {
    return cli::CommandList(LoginCommand(), TargetCommand(), TargetsCommand(),
                            client::ClientsCommand(), client::ClientCommand(), user::UsersCommand(),
                            user::UserCommand(), group::GroupsCommand(), group::GroupCommand(),
                            TokenCommand(), CurlCommand(), PasswordCommand());
  });
  return command;
}

}  // namespace zorvit::commands::uaa
