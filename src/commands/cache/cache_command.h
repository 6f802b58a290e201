#pragma once
// `zorvit cache`: time-outs, clearing and refilling of the lookup cache.

#include "cli/command.h"

namespace zorvit::commands::cache {

// The command record "cache" with its subcommands config, clear and update.
cli::Command CacheCommand();

}  // namespace zorvit::commands::cache
