#pragma once
// `zorvit uaa client create|get|update|delete|secret`.

#include "cli/command.h"

namespace zorvit::commands::uaa::client {

// The command record "client" with its subcommands create, get, update,
// delete and secret.
cli::Command ClientCommand();

}  // namespace zorvit::commands::uaa::client
