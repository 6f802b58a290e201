#pragma once
// `zorvit uaa`: log-in, targets, OAuth clients and users of UAA instances.

#include "cli/command.h"

namespace zorvit::commands::uaa {

// The command record "uaa" with its subcommands login, target, targets,
// clients, client, users, user, groups and group.
cli::Command UaaCommand();

}  // namespace zorvit::commands::uaa
