#pragma once
// `zorvit uaa clients` and `zorvit uaa client create|get|update|delete`.

#include "cli/command.h"

namespace zorvit::commands::uaa::client {

cli::Command ClientsCommand();
cli::Command ClientCommand();

}  // namespace zorvit::commands::uaa::client
