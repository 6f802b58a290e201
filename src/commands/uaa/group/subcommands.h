#pragma once
// The subcommands of `zorvit uaa group`, each acting on one group of the
// current UAA target, named by its display name.

#include "cli/command.h"

namespace zorvit::commands::uaa::group {

// The first argument of every subcommand.
inline constexpr const char* kGroupNameArgument = "GROUP_NAME";

// `group create GROUP_NAME`: creates a group.
cli::Command CreateCommand();
// `group get GROUP_NAME`: prints a group and its members as JSON.
cli::Command GetCommand();
// `group delete GROUP_NAME`: removes a group.
cli::Command DeleteCommand();
// `group add-member GROUP_NAME USER_NAME...`: makes the users members.
cli::Command AddMemberCommand();
// `group remove-member GROUP_NAME USER_NAME...`: takes the users out.
cli::Command RemoveMemberCommand();
// `group map GROUP_NAME EXTERNAL_GROUP [--origin ORIGIN]`: maps an outside
// identity provider's group to the group.
cli::Command MapCommand();
// `group unmap GROUP_NAME EXTERNAL_GROUP [--origin ORIGIN]`: removes that mapping.
cli::Command UnmapCommand();
// `group mappings [GROUP_NAME]`: prints the external group mappings, of
// every group or of one, as JSON.
cli::Command MappingsCommand();

}  // namespace zorvit::commands::uaa::group
