#pragma once
// `zorvit uaa group create|get|delete|add-member|remove-member|map|unmap|mappings`.

#include "cli/command.h"

namespace zorvit::commands::uaa::group {

// The command record "group" with its subcommands create, get, delete,
// add-member, remove-member, map, unmap and mappings.
cli::Command GroupCommand();

}  // namespace zorvit::commands::uaa::group
