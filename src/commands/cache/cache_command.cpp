/*
 * Builds the `cache` parent command, giving Subcommands::Later a function that makes its config,
 * clear and update subcommands.
 */
#include "commands/cache/cache_command.h"

#include "commands/cache/subcommands.h"

namespace zorvit::commands::cache {

cli::Command CacheCommand() {
  cli::Command cache;
  cache.name = "cache";
  cache.usage = "Manage Zorvit CLI cache";
  cache.subcommands = cli::Subcommands::Later(
      [] { return cli::CommandList(ConfigCommand(), ClearCommand(), UpdateCommand()); });
  return cache;
}

}  // namespace zorvit::commands::cache
