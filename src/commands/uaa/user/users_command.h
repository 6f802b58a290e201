#pragma once
// `zorvit uaa users`: the user accounts of the current UAA target.

#include "cli/command.h"

namespace zorvit::commands::uaa::user {

// The command record "users": the accounts as one JSON array, read over every page.
cli::Command UsersCommand();

}  // namespace zorvit::commands::uaa::user
