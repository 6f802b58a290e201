#pragma once
// `zorvit uaa client create|get|update|delete`.

#include "cli/command.h"

namespace zorvit::commands::uaa::client {

// The command record "client" with its subcommands create, get, update and delete.
cli::Command ClientCommand();

}  // namespace zorvit::commands::uaa::client
