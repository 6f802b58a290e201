/*
 * Defines `cache clear`. It purges the lookup cache of the current target, or with --all of every
 * target, and always ends in Continue.
 */
#include "cf/lookup_cache.h"
#include "cli/context.h"
#include "commands/cache/subcommands.h"
#include "commands/helpers/completions.h"

namespace zorvit::commands::cache {
namespace {

// One function serves both parsing and completion, so the flags offered on Tab are exactly the
// flags accepted.
std::vector<cli::Flag> ClearCacheFlags() {
  return {cli::SwitchFlag("all", "Clear the Zorvit CLI cache for all targets")};
}

cli::StepResult Clear(cli::Context& context) {
  if (context.Bool("all")) {
    zorvit::cf::Cache->PurgeAll();
  } else {
    zorvit::cf::Cache->PurgeCurrent();
  }
  return cli::Continue();
}

}  // namespace

cli::Command ClearCommand() {
  cli::Command clear;
  clear.name = "clear";
  clear.usage = "Clear the Zorvit CLI cache for the current CF target or all targets";
  clear.flags = ClearCacheFlags();
  clear.action = Clear;
  // On Tab it offers only the --all flag and no argument candidates.
  clear.completion = [](cli::Context& context) {
    helpers::Completions->PrintFlags(context, ClearCacheFlags());
  };
  return clear;
}

}  // namespace zorvit::commands::cache
