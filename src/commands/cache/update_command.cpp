/*
 * Defines `cache update`, which empties the current target's cache and then calls each lookup once
 * to refill it, printing a progress line per list. Orgs and marketplace services are fetched first
 * because spaces are fetched per org and service plans per service label.
 */
#include "cf/lookup.h"
#include "cf/lookup_cache.h"
#include "cli/context.h"
#include "commands/cache/subcommands.h"
#include "global/global.h"

namespace zorvit::commands::cache {
namespace {

using zorvit::cf::Lookup;

// Each step's results only fill the cache; a failing lookup still ends in OK.
cli::StepResult Update(cli::Context&) {
  auto& ui = *global::UI;
  // The purge comes first so the lookups below refill the cache rather than read stale entries.
  zorvit::cf::Cache->PurgeCurrent();

  ui.Say("Caching Orgs... ");
  zorvit::cf::Names orgs = Lookup->Orgs();
  ui.Ok();
  ui.Say("Caching Spaces... ");
  // Each org is passed as "-o" so that org's spaces are cached, not only the current org's.
  for (const std::string& org : orgs) Lookup->Spaces({{"-o", org}});
  ui.Ok();
  ui.Say("Caching Stacks... ");
  Lookup->Stacks();
  ui.Ok();
  ui.Say("Caching Services... ");
  zorvit::cf::Names services = Lookup->MarketplaceServices();
  ui.Ok();
  ui.Say("Caching Service Plans... ");
  for (const std::string& label : services) Lookup->MarketplaceServicePlans(label);
  ui.Ok();
  ui.Say("Caching Service Instances... ");
  Lookup->ServiceInstances();
  ui.Ok();
  ui.Say("Caching Apps... ");
  Lookup->Apps();
  ui.Ok();
  return cli::Continue();
}

}  // namespace

cli::Command UpdateCommand() {
  cli::Command update;
  update.name = "update";
  update.usage = "Update the Zorvit CLI cache";
  update.action = Update;
  return update;
}

}  // namespace zorvit::commands::cache
