#pragma once
// `zorvit uaa clients`: the client registrations of the current UAA target.

#include "cli/command.h"

namespace zorvit::commands::uaa::client {

// The command record "clients": the registrations as one JSON array, read over every page.
cli::Command ClientsCommand();

}  // namespace zorvit::commands::uaa::client
