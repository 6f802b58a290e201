#pragma once
// `zorvit uaa user create|get|update|delete`.

#include "cli/command.h"

namespace zorvit::commands::uaa::user {

// The command record "user" with its subcommands create, get, update and delete.
cli::Command UserCommand();

}  // namespace zorvit::commands::uaa::user
