#pragma once
// `zorvit uaa users` and `zorvit uaa user create|get|update|delete`.

#include "cli/command.h"

namespace zorvit::commands::uaa::user {

cli::Command UsersCommand();
cli::Command UserCommand();

}  // namespace zorvit::commands::uaa::user
