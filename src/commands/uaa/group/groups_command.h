#pragma once
// `zorvit uaa groups`: the groups of the current UAA target.

#include "cli/command.h"

namespace zorvit::commands::uaa::group {

// The command record "groups": the groups as one JSON array, read over every page.
cli::Command GroupsCommand();

}  // namespace zorvit::commands::uaa::group
