/*
 * Prints the store for the listing commands. PrintTargets walks the rows in ForEachRow order,
 * fetching each target's service instance once, at its first row, and leaves out the rows of
 * targets whose instance cannot be fetched. PrintCurrentTarget shows one table for the current
 * target and its current context. RedactToken leaves only a short tail of a token visible.
 */
#include "uaac/targets_printer.h"

#include <algorithm>
#include <optional>

#include "base/format.h"
#include "cf/curl.h"
#include "global/global.h"
#include "terminal/color.h"
#include "terminal/ui.h"
#include "uaac/current.h"
#include "uaac/instance.h"
#include "uaac/rows.h"

namespace zorvit::uaac {
namespace {

using terminal::EntityNameColor;

// A context counts as a user's when it has a user ID; otherwise only the client is named.
std::string Describe(const Context& context) {
  if (!context.UserID.empty()) {
    return base::Sprintf("User: %s, Client: %s", context.UserName, context.ClientID);
  }
  return base::Sprintf("Client: %s", context.ClientID);
}

}  // namespace

void PrintTargets(const std::vector<Target>& targets) {
  terminal::UI& ui = *global::UI;
  if (targets.empty()) {
    ui.Say("No UAA targets");
    return;
  }
  auto table = ui.Table({terminal::HeaderColor("ID"), "", terminal::HeaderColor("Target"),
                         terminal::HeaderColor("Context")});
  bool fetchFailed = false;
  bool added = false;
  const Target* fetchedFor = nullptr;
  std::optional<cf::Item> instance;
  const Context* current = nullptr;
  ForEachRow(targets, [&](std::int64_t id, const Target& target, const Context* context) {
    // The rows of one target come one after another, so comparing the target's address finds the
    // first row of each target and limits fetching to once per target.
    if (&target != fetchedFor) {
      fetchedFor = &target;
      instance = FetchInstance(target);
      if (!instance) fetchFailed = true;
      // Only the context that counts as current gets the star: a target that is not current stars
      // none, even when its contexts keep their flags.
      current = target.Current ? FindCurrentContext(target) : nullptr;
    }
    // The row keeps its number even when it cannot be shown.
    if (!instance) return;
    std::string name = EntityNameColor(instance->Name);
    if (context == nullptr) {
      // A target without contexts is starred by its own flag.
      table->Add({base::Sprintf("%d", id), target.Current ? "*" : "", name, "No context"});
    } else {
      table->Add(
          {base::Sprintf("%d", id), context == current ? "*" : "", name, Describe(*context)});
    }
    added = true;
  });
  if (fetchFailed) ui.Say("Failed to fetch one or more target UAA's info");
  // The table prints only when some row was added; when every fetch fails, only the message
  // appears.
  if (added) table->Print();
}

void PrintCurrentTarget(const std::vector<Target>& targets) {
  terminal::UI& ui = *global::UI;
  const Target* target = FindCurrentTarget(targets);
  if (target == nullptr) {
    ui.Say("No UAA target set");
    return;
  }
  std::optional<cf::Item> instance = FetchInstance(*target);
  // A failed fetch still prints the table, with an empty target name.
  if (!instance) ui.Say("Failed to fetch target UAA's info");

  auto table = ui.Table({"", ""});
  table->Add({EntityNameColor("Target:"), EntityNameColor(instance ? instance->Name : "")});
  table->Add({EntityNameColor("URL:"), EntityNameColor(target->TargetURL)});
  if (const Context* context = FindCurrentContext(*target)) {
    if (!context->UserName.empty()) {
      table->Add({EntityNameColor("User:"), EntityNameColor(context->UserName)});
    }
    table->Add({EntityNameColor("Client:"), EntityNameColor(context->ClientID)});
    table->Add({EntityNameColor("Access Token:"), RedactToken(context->Access)});
  } else {
    ui.Say("No context set");
  }
  table->Print();
}

std::string RedactToken(std::string_view token) {
  if (token.empty()) return "";
  // At most eight characters, and never more than half the token: a 10-character token shows its
  // last 5, a 40-character one its last 8.
  std::size_t shown = std::min<std::size_t>(8, token.size() / 2);
  return "..." + std::string(token.substr(token.size() - shown));
}

}  // namespace zorvit::uaac
