/*
 * Builds the `group` command, short name "gr". Its eight subcommands are given to
 * Subcommands::Later as a function, so that call builds them rather than this one.
 */
#include "commands/uaa/group/group_command.h"

#include "commands/uaa/group/subcommands.h"

namespace zorvit::commands::uaa::group {

cli::Command GroupCommand() {
  cli::Command command;
  command.name = "group";
  command.shortName = "gr";
  command.usage = "Manage groups and their members on the targeted Zorvit UAA instance";
  command.subcommands = cli::Subcommands::Later([] {
    // The order of the subcommands here is the order of the list.
    return cli::CommandList(CreateCommand(), GetCommand(), DeleteCommand(), AddMemberCommand(),
                            RemoveMemberCommand(), MapCommand(), UnmapCommand(), MappingsCommand());
  });
  return command;
}

}  // namespace zorvit::commands::uaa::group
