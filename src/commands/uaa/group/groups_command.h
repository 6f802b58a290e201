#pragma once
// `zorvit uaa groups`: the groups of the current UAA target.

#include "cli/command.h"

namespace zorvit::commands::uaa::group {

// The command record "groups": one page of groups as JSON.
cli::Command GroupsCommand();

}  // namespace zorvit::commands::uaa::group
