/*
 * Builds `cache config`, whose subcommands get or set cache time-outs: all-timeouts, plus one
 * `<kind>-timeout` command per entry of cf::Caches(). Each shares TimeoutBefore, which rejects a
 * lone non-integer argument before the action runs, so both actions read the parsed number without
 * checking it. With no argument an action prints the current time-out or time-outs; with one it
 * changes them in memory and saves them.
 */
#include <optional>

#include "base/format.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "cf/cache_config.h"
#include "cf/caches.h"
#include "cli/context.h"
#include "commands/cache/subcommands.h"
#include "global/global.h"

namespace zorvit::commands::cache {
namespace {

cli::StepResult TimeoutBefore(cli::Context& context) {
  // Only a single argument is checked; with two or more, the actions skip setting and just print.
  if (context.NArg() == 1 && !base::ParseInt(context.First())) {
    return cli::ExitError{"Invalid timeout!", 1};
  }
  return cli::Continue();
}

cli::StepResult KindTimeout(cli::Context& context) {
  std::string kind = context.command()->name;
  // Strips every "-timeout" (8 characters) from the command name, so `<kind>-timeout` yields
  // `<kind>`.
  for (std::size_t at; (at = kind.find("-timeout")) != std::string::npos;) kind.erase(at, 8);
  if (context.NArg() == 1) {
    // The dereference relies on TimeoutBefore having already rejected a non-integer.
    std::int64_t seconds = *base::ParseInt(context.First());
    zorvit::cf::UpdateCacheTimeout(kind, seconds);
    // Only this kind is saved; the other time-outs are left as they were.
    zorvit::cf::SaveTimeouts({{kind, seconds}});
    return cli::Continue();
  }
  // A kind with no matching row prints nothing.
  for (const zorvit::cf::CacheType& row : zorvit::cf::Caches()) {
    if (row.Name == kind) {
      global::UI->Say("%d", row.Timeout);
      break;
    }
  }
  return cli::Continue();
}

cli::StepResult AllTimeouts(cli::Context& context) {
  if (context.NArg() == 1) {
    std::int64_t seconds = *base::ParseInt(context.First());
    zorvit::cf::Timeouts timeouts;
    // The rows are changed through references, so the new value is seen in memory as well as saved
    // for every kind.
    for (zorvit::cf::CacheType& row : zorvit::cf::Caches()) {
      row.Timeout = seconds;
      timeouts[row.Name] = seconds;
    }
    zorvit::cf::SaveTimeouts(timeouts);
    return cli::Continue();
  }
  for (const zorvit::cf::CacheType& row : zorvit::cf::Caches()) {
    // Names are padded to 32 columns so the values line up.
    global::UI->Say("%-32s%d", row.Name + "-timeout", row.Timeout);
  }
  return cli::Continue();
}

cli::Command TimeoutCommand(std::string name, std::string usage, cli::Step action) {
  cli::Command command;
  command.name = std::move(name);
  command.usage = std::move(usage);
  command.argsUsage = "[timeout in seconds]";
  command.before = TimeoutBefore;
  command.action = std::move(action);
  return command;
}

}  // namespace

cli::Command ConfigCommand() {
  cli::Command config;
  config.name = "config";
  config.usage = "Get or set the cache config options";
  config.subcommands = cli::Subcommands::Later([] {
    std::vector<cli::Command> timeouts;
    timeouts.push_back(TimeoutCommand("all-timeouts", "Get or set all the timeouts", AllTimeouts));
    // One command per cache kind known when the list is built.
    for (const zorvit::cf::CacheType& kind : zorvit::cf::Caches()) {
      timeouts.push_back(TimeoutCommand(base::Sprintf("%s-timeout", kind.Name),
                                        base::Sprintf("Get or set the %s timeout", kind.Name),
                                        KindTimeout));
    }
    return timeouts;
  });
  return config;
}

}  // namespace zorvit::commands::cache
