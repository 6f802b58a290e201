/*
 * Builds the create-service command record from its flags, an argument check run before the
 * action, the action and shell completion. CheckArguments and CreateService each look the first
 * argument up in the handler registry, and CreateService hands the whole context to the handler
 * found. Complete offers candidates for the next positional argument, chosen by how many are
 * already typed, and falls back to the flag list.
 */
#include "commands/createservice/create_service_command.h"

#include <string>
#include <vector>

#include "cf/lookup.h"
#include "cli/context.h"
#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"
#include "commands/helpers/completions.h"
#include "global/global.h"

namespace zorvit::commands::createservice {
namespace {

constexpr const char* kUaaService = "zorvit-uaa";
constexpr const char* kAnalyticsRuntimeService = "zorvit-analytics-runtime";

std::vector<cli::Flag> createServiceFlags() {
  return {
      cli::SecretFlag("admin-secret, a", "The admin client `SECRET`"),
      cli::TextFlag("client-id, c", "The `CLIENT-ID` to set scopes on"),
      cli::SecretFlag("client-secret, s", "The `CLIENT-SECRET` for the specified client-id"),
      cli::SwitchFlag("skip-ssl-validation",
                      "Do not attempt to validate the target's SSL certificate"),
      cli::TextFlag("ca-cert",
                    "Use the given CA certificate `file` to validate the target's SSL certificate"),
  };
}

const Handler* FindHandler(const std::string& service) {
  const auto& handlers = CreateServiceHandlers();
  auto found = handlers.find(service);
  return found == handlers.end() ? nullptr : &found->second;
}

// The argument counts come before the registry: an unknown service with too
// few arguments is a usage error too.
cli::StepResult CheckArguments(cli::Context& context) {
  // zorvit-uaa takes no UAA_INSTANCE, so it needs three arguments. Every other service, known or
  // not, needs four. For example, "zorvit-asset p inst" gives 3 < 4 and an Incorrect Usage exit
  // with status 1.
  std::size_t needed = context.First() == kUaaService ? 3 : 4;
  if (context.NArg() < needed) return cli::ExitError{"Incorrect Usage", 1};
  // Failed ends the command, so Continue is reached only for a label the registry holds.
  if (FindHandler(context.First()) == nullptr) {
    global::UI->Failed("No handler found for service '%s'", context.First());
  }
  return cli::Continue();
}

cli::StepResult CreateService(cli::Context& context) {
  global::UI->Say("");
  const Handler* handler = FindHandler(context.First());
  // The action receives only the context, so it looks the handler up again. The check keeps the
  // call below from using a null pointer.
  if (handler == nullptr) global::UI->Failed("No handler found for service '%s'", context.First());
  (*handler)(context);
  return cli::Continue();
}

// Candidates for the next positional argument, in the order the lookups give them.
std::vector<std::string> Candidates(const cli::Context& context) {
  const std::string service = context.First();
  // NArg counts the arguments already typed, which is the place of the next one. With "cs
  // zorvit-asset" typed, NArg is 1 and the plans of zorvit-asset are offered.
  switch (context.NArg()) {
    case kServiceArg:
      return cf::Lookup->MarketplaceServices();
    case kPlanArg:
      return cf::Lookup->MarketplaceServicePlans(service);
    case kInstanceArg:
      // A new instance's name cannot be completed; the hint says what to type.
      return {"Enter: NAME_FOR_NEW_SERVICE_INSTANCE", "_"};
    case kUaaInstanceArg:
      // Every service but zorvit-uaa takes a UAA instance at this place.
      if (service != kUaaService) return cf::Lookup->ZorvitUaaInstances();
      return {};
    case kAssetInstanceArg:
      // Only the analytics runtime takes the dependent instances at places 4 to 6.
      if (service == kAnalyticsRuntimeService) return cf::Lookup->ZorvitAssetInstances();
      return {};
    case kTimeseriesInstanceArg:
      if (service == kAnalyticsRuntimeService) return cf::Lookup->ZorvitTimeseriesInstances();
      return {};
    case kAnalyticsCatalogInstanceArg:
      if (service == kAnalyticsRuntimeService) {
        return cf::Lookup->ZorvitAnalyticsCatalogInstances();
      }
      return {};
    default:
      return {};
  }
}

void Complete(cli::Context& context) {
  std::vector<std::string> names = Candidates(context);
  for (const std::string& name : names) global::UI->Say(name);
  // Flags are listed only when no positional candidate applies, for example past the last argument
  // a service takes.
  if (names.empty()) helpers::Completions->PrintFlags(context, context.command()->flags);
}

}  // namespace

cli::Command CreateServiceCommand() {
  cli::Command command;
  command.name = "create-service";
  command.shortName = "cs";
  command.usage = "Create a service instance";
  command.argsUsage =
      "SERVICE PLAN SERVICE_INSTANCE <UAA_INSTANCE> <ASSET_INSTANCE> <TIMESERIES_INSTANCE> "
      "<ANALYTICS_CATALOG_INSTANCE>";
  command.flags = createServiceFlags();
  command.before = CheckArguments;
  command.action = CreateService;
  command.completion = Complete;
  return command;
}

}  // namespace zorvit::commands::createservice
