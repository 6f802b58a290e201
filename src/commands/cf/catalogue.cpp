#include "commands/cf/catalogue.h"

#include "cf/lookup_cache.h"

namespace zorvit::commands::cf {
namespace {

using zorvit::cf::Lookup;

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

Names Arg1AppName(std::size_t index, const Names&) {
  return index == 0 ? Lookup->Apps() : Names{};
}

Names Arg1And2AppName(std::size_t index, const Names&) {
  return index <= 1 ? Lookup->Apps() : Names{};
}

Names Arg1ServiceInstance(std::size_t index, const Names&) {
  return index == 0 ? Lookup->ServiceInstances() : Names{};
}

Names Arg1MarketplaceServiceArg2ServicePlan(std::size_t index, const Names& args) {
  if (index == 0) return Lookup->MarketplaceServices();
  if (index == 1) return Lookup->MarketplaceServicePlans(args.at(0));
  return {};
}

Names Arg1AppNameArg2ServiceInstance(std::size_t index, const Names&) {
  if (index == 0) return Lookup->Apps();
  if (index == 1) return Lookup->ServiceInstances();
  return {};
}

Names Arg1Stack(std::size_t index, const Names&) {
  return index == 0 ? LookupStacks({}) : Names{};
}

void InvalidateApps() {
  zorvit::cf::Cache->InvalidateApps();
}

// The rows, in the order "cf" lists them: apps, general, services.
constexpr CommandMetadata kCatalogue[] = {
    // Apps
    {"apps", "a", {}, nullptr, nullptr, {}, {}},
    {"app", "", "--guid", Arg1AppName, nullptr, {}, "--guid"},
    {"push",
     "p",
     "-b -c -d -f -i -k -m -n -p -s -t --no-hostname --no-manifest --no-route --no-start "
     "--random-route",
     Arg1AppName,
     InvalidateApps,
     {{"-s", LookupStacks}},
     "--no-hostname --no-manifest --no-route --no-start --random-route"},
    {"scale", "", "-i -k -m -f", Arg1AppName, nullptr, {}, "-f"},
    {"delete", "d", "-f -r", Arg1AppName, InvalidateApps, {}, "-f -r"},
    {"rename", "", {}, Arg1AppName, InvalidateApps, {}, {}},
    {"start", "st", {}, Arg1AppName, nullptr, {}, {}},
    {"stop", "sp", {}, Arg1AppName, nullptr, {}, {}},
    {"restart", "rs", {}, Arg1AppName, nullptr, {}, {}},
    {"restage", "rg", {}, Arg1AppName, nullptr, {}, {}},
    {"restart-app-instance", "", {}, Arg1AppName, nullptr, {}, {}},
    {"events", "", {}, Arg1AppName, nullptr, {}, {}},
    {"files", "f", "-i", Arg1AppName, nullptr, {}, {}},
    {"logs", "", "--recent", Arg1AppName, nullptr, {}, "--recent"},
    {"env", "e", {}, Arg1AppName, nullptr, {}, {}},
    {"set-env", "se", {}, Arg1AppName, nullptr, {}, {}},
    {"unset-env", "", {}, Arg1AppName, nullptr, {}, {}},
    {"stacks", "", {}, nullptr, nullptr, {}, {}},
    {"stack", "", "--guid", Arg1Stack, nullptr, {}, "--guid"},
    {"copy-source",
     "",
     "-o -s --no-restart",
     Arg1And2AppName,
     nullptr,
     {{"-o", LookupOrgs}, {"-s", LookupSpaces}},
     "--no-restart"},
    {"create-app-manifest", "", "-p", Arg1AppName, nullptr, {}, {}},
    // General
    {"help", "", {}, nullptr, nullptr, {}, {}},
    {"version", "", {}, nullptr, nullptr, {}, {}},
    {"login",
     "l",
     "-a -u -p -o -s --sso --skip-ssl-validation",
     nullptr,
     nullptr,
     {{"-o", LookupOrgs}, {"-s", LookupSpaces}},
     "--sso --skip-ssl-validation"},
    {"logout", "lo", {}, nullptr, nullptr, {}, {}},
    {"passwd", "pw", {}, nullptr, nullptr, {}, {}},
    {"target", "t", "-o -s", nullptr, nullptr, {{"-o", LookupOrgs}, {"-s", LookupSpaces}}, {}},
    {"api",
     "",
     "--unset --skip-ssl-validation",
     nullptr,
     nullptr,
     {},
     "--unset --skip-ssl-validation"},
    {"auth", "", {}, nullptr, nullptr, {}, {}},
    // Services
    {"marketplace", "m", "-s", nullptr, nullptr, {{"-s", LookupMarketplaceServices}}, {}},
    {"services", "s", {}, nullptr, nullptr, {}, {}},
    {"service", "", "--guid", Arg1ServiceInstance, nullptr, {}, "--guid"},
    {"create-service", "cs", "-c -t", Arg1MarketplaceServiceArg2ServicePlan, nullptr, {}, {}},
    {"update-service", "", "-p -c -t", Arg1ServiceInstance, nullptr, {}, {}},
    {"delete-service", "ds", "-f", Arg1ServiceInstance, nullptr, {}, "-f"},
    {"rename-service", "", {}, Arg1ServiceInstance, nullptr, {}, {}},
    {"create-service-key", "csk", "-c", Arg1ServiceInstance, nullptr, {}, {}},
    {"service-keys", "sk", {}, Arg1ServiceInstance, nullptr, {}, {}},
    {"service-key", "", "--guid", Arg1ServiceInstance, nullptr, {}, "--guid"},
    {"delete-service-key", "dsk", "-f", Arg1ServiceInstance, nullptr, {}, "-f"},
    {"bind-service", "bs", "-c", Arg1AppNameArg2ServiceInstance, nullptr, {}, {}},
    {"unbind-service", "us", {}, Arg1AppNameArg2ServiceInstance, nullptr, {}, {}},
    {"create-user-provided-service", "cups", "-p -l", nullptr, nullptr, {}, {}},
    {"update-user-provided-service", "uups", "-p -l", Arg1ServiceInstance, nullptr, {}, {}},
};

}  // namespace

bool WordList::Contains(std::string_view word) const {
  bool found = false;
  ForEach([&](std::string_view each) { found = found || each == word; });
  return found;
}

ParamLookupFunc CommandMetadata::LookupFor(std::string_view param) const {
  for (const ParamSource& source : ParamLookup) {
    if (source.Param == param) return source.Lookup;
  }
  return nullptr;
}

std::vector<std::string> CfCommands() {
  std::vector<std::string> commands{"-v", "-h", "--help"};
  for (const CommandMetadata& row : kCatalogue) {
    commands.emplace_back(row.Name);
    if (!row.ShortName.empty()) commands.emplace_back(row.ShortName);
  }
  return commands;
}

const CommandMetadata* CfCommandLookup(std::string_view word) {
  if (word.empty()) return nullptr;
  for (const CommandMetadata& row : kCatalogue) {
    if (row.Name == word || row.ShortName == word) return &row;
  }
  return nullptr;
}

}  // namespace zorvit::commands::cf
