#pragma once
// The subcommands of `zorvit cache`.

#include "cli/command.h"

namespace zorvit::commands::cache {

// `cache config` with all-timeouts and one KIND-timeout command per cache kind.
cli::Command ConfigCommand();
// `cache clear [--all]`.
cli::Command ClearCommand();
// `cache update`: empties and refills the current target's lists.
cli::Command UpdateCommand();

}  // namespace zorvit::commands::cache
