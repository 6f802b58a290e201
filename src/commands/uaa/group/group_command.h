#pragma once
// `zorvit uaa group create|get|delete|add-member|remove-member`.

#include "cli/command.h"

namespace zorvit::commands::uaa::group {

// The command record "group" with its subcommands create, get, delete,
// add-member and remove-member.
cli::Command GroupCommand();

}  // namespace zorvit::commands::uaa::group
