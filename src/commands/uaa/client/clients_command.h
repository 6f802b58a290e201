#pragma once
// `zorvit uaa clients`: the client registrations of the current UAA target.

#include "cli/command.h"

namespace zorvit::commands::uaa::client {

// The command record "clients": one page of registrations as JSON.
cli::Command ClientsCommand();

}  // namespace zorvit::commands::uaa::client
