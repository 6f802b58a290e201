#include "commands/cache/cache_command.h"

#include "base/format.h"
#include "cf/caches.h"
#include "commands/helpers/pending.h"

namespace zorvit::commands::cache {
namespace {

cli::Command TimeoutCommand(std::string name, std::string usage) {
  cli::Command command;
  command.name = std::move(name);
  command.usage = std::move(usage);
  command.argsUsage = "[timeout in seconds]";
  command.action = helpers::NotAvailableYet("cache config " + command.name);
  return command;
}

cli::Command ConfigCommand() {
  cli::Command config;
  config.name = "config";
  config.usage = "Get or set the cache config options";
  config.subcommands.push_back(TimeoutCommand("all-timeouts", "Get or set all the timeouts"));
  for (const cf::CacheType& kind : cf::Caches()) {
    config.subcommands.push_back(TimeoutCommand(base::Sprintf("%s-timeout", kind.Name),
                                                base::Sprintf("Get or set the %s timeout", kind.Name)));
  }
  return config;
}

}  // namespace

cli::Command CacheCommand() {
  cli::Command clear;
  clear.name = "clear";
  clear.usage = "Clear the Zorvit CLI cache for the current CF target or all targets";
  clear.flags = {cli::SwitchFlag("all", "Clear the Zorvit CLI cache for all targets")};
  clear.action = helpers::NotAvailableYet("cache clear");

  cli::Command update;
  update.name = "update";
  update.usage = "Update the Zorvit CLI cache";
  update.action = helpers::NotAvailableYet("cache update");

  cli::Command cache;
  cache.name = "cache";
  cache.usage = "Manage Zorvit CLI cache";
  cache.subcommands = {ConfigCommand(), clear, update};
  return cache;
}

}  // namespace zorvit::commands::cache
