/*
 * Holds the constant table of Cloud Foundry commands that completion and the `cf` action consult,
 * together with small adapters that fit cache lookups to the table's function-pointer types. Each
 * row gives a command's name and short name, its parameters, which of them take no value, where
 * candidates for positional arguments and parameter values come from, and what to invalidate after
 * a successful run. CfCommands lists the words offered for the first position, and CfCommandLookup
 * finds a row by either name. The table is a constexpr array of rows holding string views and
 * function pointers.
 */
#include "commands/cf/catalogue.h"

#include "cf/lookup_cache.h"

namespace zorvit::commands::cf {
namespace {

using zorvit::cf::Lookup;

// The parameter map is ignored; the signature only has to match ParamLookupFunc.
Names LookupOrgs(const ParamMap&) {
  return Lookup->Orgs();
}

// The spaces of the org given as "-o", else of the current org.
Names LookupSpaces(const ParamMap& params) {
  return Lookup->Spaces(params);
}

Names LookupStacks(const ParamMap&) {
  return Lookup->Stacks();
}

Names LookupMarketplaceServices(const ParamMap&) {
  return Lookup->MarketplaceServices();
}

// `cf app <Tab>` offers app names for the first argument and nothing at later positions.
Names Arg1AppName(std::size_t index, const Names&) {
  return index == 0 ? Lookup->Apps() : Names{};
}

// Used by copy-source, whose first two arguments are both app names.
Names Arg1And2AppName(std::size_t index, const Names&) {
  return index <= 1 ? Lookup->Apps() : Names{};
}

Names Arg1ServiceInstance(std::size_t index, const Names&) {
  return index == 0 ? Lookup->ServiceInstances() : Names{};
}

// At index 1, args.at(0) is the service label already typed, so `cf create-service svc <Tab>`
// offers svc's plans. FindArgsAndParams keeps index equal to args.size(), so at(0) exists here.
Names Arg1MarketplaceServiceArg2ServicePlan(std::size_t index, const Names& args) {
  if (index == 0) return Lookup->MarketplaceServices();
  if (index == 1) return Lookup->MarketplaceServicePlans(args.at(0));
  return {};
}

// Used by bind-service and unbind-service: an app first, then a service instance.
Names Arg1AppNameArg2ServiceInstance(std::size_t index, const Names&) {
  if (index == 0) return Lookup->Apps();
  if (index == 1) return Lookup->ServiceInstances();
  return {};
}

Names Arg1Stack(std::size_t index, const Names&) {
  // Reuses the parameter lookup with an empty map.
  return index == 0 ? LookupStacks({}) : Names{};
}

void InvalidateApps() {
  // The PostExec of push, delete and rename, which change the list of apps.
  zorvit::cf::Cache->InvalidateApps();
}

// The rows, in the order "cf" lists them: apps, general, services.
constexpr CommandMetadata kCatalogue[] = {
    // Apps
    {.Name = "apps", .ShortName = "a"},
    {.Name = "app", .Parameters = "--guid", .Arguments = Arg1AppName, .BoolParams = "--guid"},
    {.Name = "push",
     .ShortName = "p",
     .Parameters =
         "-b -c -d -f -i -k -m -n -p -s -t --no-hostname --no-manifest --no-route --no-start "
         "--random-route",
     .Arguments = Arg1AppName,
     .PostExec = InvalidateApps,
     .ParamLookup = {{"-s", LookupStacks}},
     .BoolParams = "--no-hostname --no-manifest --no-route --no-start --random-route"},
    {.Name = "scale", .Parameters = "-i -k -m -f", .Arguments = Arg1AppName, .BoolParams = "-f"},
    {.Name = "delete",
     .ShortName = "d",
     .Parameters = "-f -r",
     .Arguments = Arg1AppName,
     .PostExec = InvalidateApps,
     .BoolParams = "-f -r"},
    {.Name = "rename", .Arguments = Arg1AppName, .PostExec = InvalidateApps},
    {.Name = "start", .ShortName = "st", .Arguments = Arg1AppName},
    {.Name = "stop", .ShortName = "sp", .Arguments = Arg1AppName},
    {.Name = "restart", .ShortName = "rs", .Arguments = Arg1AppName},
    {.Name = "restage", .ShortName = "rg", .Arguments = Arg1AppName},
    {.Name = "restart-app-instance", .Arguments = Arg1AppName},
    {.Name = "events", .Arguments = Arg1AppName},
    {.Name = "files", .ShortName = "f", .Parameters = "-i", .Arguments = Arg1AppName},
    {.Name = "logs", .Parameters = "--recent", .Arguments = Arg1AppName, .BoolParams = "--recent"},
    {.Name = "env", .ShortName = "e", .Arguments = Arg1AppName},
    {.Name = "set-env", .ShortName = "se", .Arguments = Arg1AppName},
    {.Name = "unset-env", .Arguments = Arg1AppName},
    {.Name = "stacks"},
    {.Name = "stack", .Parameters = "--guid", .Arguments = Arg1Stack, .BoolParams = "--guid"},
    {.Name = "copy-source",
     .Parameters = "-o -s --no-restart",
     .Arguments = Arg1And2AppName,
     .ParamLookup = {{"-o", LookupOrgs}, {"-s", LookupSpaces}},
     .BoolParams = "--no-restart"},
    {.Name = "create-app-manifest", .Parameters = "-p", .Arguments = Arg1AppName},
    // General
    {.Name = "help"},
    {.Name = "version"},
    {.Name = "login",
     .ShortName = "l",
     .Parameters = "-a -u -p -o -s --sso --skip-ssl-validation",
     .ParamLookup = {{"-o", LookupOrgs}, {"-s", LookupSpaces}},
     .BoolParams = "--sso --skip-ssl-validation"},
    {.Name = "logout", .ShortName = "lo"},
    {.Name = "passwd", .ShortName = "pw"},
    {.Name = "target",
     .ShortName = "t",
     .Parameters = "-o -s",
     .ParamLookup = {{"-o", LookupOrgs}, {"-s", LookupSpaces}}},
    {.Name = "api",
     .Parameters = "--unset --skip-ssl-validation",
     .BoolParams = "--unset --skip-ssl-validation"},
    {.Name = "auth"},
    // Services
    {.Name = "marketplace",
     .ShortName = "m",
     .Parameters = "-s",
     .ParamLookup = {{"-s", LookupMarketplaceServices}}},
    {.Name = "services", .ShortName = "s"},
    {.Name = "service",
     .Parameters = "--guid",
     .Arguments = Arg1ServiceInstance,
     .BoolParams = "--guid"},
    {.Name = "create-service",
     .ShortName = "cs",
     .Parameters = "-c -t",
     .Arguments = Arg1MarketplaceServiceArg2ServicePlan},
    {.Name = "update-service", .Parameters = "-p -c -t", .Arguments = Arg1ServiceInstance},
    {.Name = "delete-service",
     .ShortName = "ds",
     .Parameters = "-f",
     .Arguments = Arg1ServiceInstance,
     .BoolParams = "-f"},
    {.Name = "rename-service", .Arguments = Arg1ServiceInstance},
    {.Name = "create-service-key",
     .ShortName = "csk",
     .Parameters = "-c",
     .Arguments = Arg1ServiceInstance},
    {.Name = "service-keys", .ShortName = "sk", .Arguments = Arg1ServiceInstance},
    {.Name = "service-key",
     .Parameters = "--guid",
     .Arguments = Arg1ServiceInstance,
     .BoolParams = "--guid"},
    {.Name = "delete-service-key",
     .ShortName = "dsk",
     .Parameters = "-f",
     .Arguments = Arg1ServiceInstance,
     .BoolParams = "-f"},
    {.Name = "bind-service",
     .ShortName = "bs",
     .Parameters = "-c",
     .Arguments = Arg1AppNameArg2ServiceInstance},
    {.Name = "unbind-service", .ShortName = "us", .Arguments = Arg1AppNameArg2ServiceInstance},
    {.Name = "create-user-provided-service", .ShortName = "cups", .Parameters = "-p -l"},
    {.Name = "update-user-provided-service",
     .ShortName = "uups",
     .Parameters = "-p -l",
     .Arguments = Arg1ServiceInstance},
};

}  // namespace

// Words must match exactly, so "-f" does not match "--force", and an empty list contains nothing.
// The scan visits every word even after a match.
bool WordList::Contains(std::string_view word) const {
  bool found = false;
  ForEach([&](std::string_view each) { found = found || each == word; });
  return found;
}

// An unused slot has an empty Param and a null Lookup, so matching it still yields nullptr.
ParamLookupFunc CommandMetadata::LookupFor(std::string_view param) const {
  for (const ParamSource& source : ParamLookup) {
    if (source.Param == param) return source.Lookup;
  }
  return nullptr;
}

std::vector<std::string> CfCommands() {
  // The global flags come first, then each row's name followed by its short name when it has one.
  std::vector<std::string> commands{"-v", "-h", "--help"};
  for (const CommandMetadata& row : kCatalogue) {
    commands.emplace_back(row.Name);
    if (!row.ShortName.empty()) commands.emplace_back(row.ShortName);
  }
  return commands;
}

const CommandMetadata* CfCommandLookup(std::string_view word) {
  // Many rows have an empty ShortName, so without this check an empty word would match the first
  // of them ("app").
  if (word.empty()) return nullptr;
  for (const CommandMetadata& row : kCatalogue) {
    if (row.Name == word || row.ShortName == word) return &row;
  }
  return nullptr;
}

}  // namespace zorvit::commands::cf
