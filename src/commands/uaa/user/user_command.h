#pragma once
// `zorvit uaa user create|get|update|delete|password|activate|deactivate|unlock`.

#include "cli/command.h"

namespace zorvit::commands::uaa::user {

// The command record "user" with its subcommands create, get, update, delete,
// password, activate, deactivate and unlock.
cli::Command UserCommand();

}  // namespace zorvit::commands::uaa::user
