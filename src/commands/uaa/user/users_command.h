#pragma once
// `zorvit uaa users`: the user accounts of the current UAA target.

#include "cli/command.h"

namespace zorvit::commands::uaa::user {

// The command record "users": one page of accounts as JSON.
cli::Command UsersCommand();

}  // namespace zorvit::commands::uaa::user
