#pragma once
// The numbering of rows that the listing shows and `uaa target ID` selects by:
// from 1 upward, targets in list order, one row per context of a target in
// ascending key order, or one row for a target without contexts. A row keeps
// its number whether or not the listing can show it.

#include <cstdint>

#include "uaac/targets.h"

namespace zorvit::uaac {

// Calls `visit(id, target, context)` for every row in order; `context` is null
// for the row of a target without contexts. `targets` is a vector of Target,
// const or not; the visitor declares its pointer type (`const Context*` or `Context*`).
template <class Targets, class Visit>
void ForEachRow(Targets& targets, Visit visit) {
  std::int64_t id = 0;
  for (auto& target : targets) {
    if (target.Contexts.empty()) {
      visit(++id, target, nullptr);
      continue;
    }
    for (auto& entry : target.Contexts) visit(++id, target, &entry.second);
  }
}

}  // namespace zorvit::uaac
