#pragma once
// Which target and context are current. Only the first current target in list
// order counts, and within it the first current context in key order; flags
// left on the contexts of a target that is not current count for nothing.

#include <vector>

#include "uaac/targets.h"

namespace zorvit::uaac {

// The current target, or null; `targets` is a vector of Target, const or not.
template <class Targets>
auto FindCurrentTarget(Targets& targets) -> decltype(&targets.front()) {
  for (auto& target : targets) {
    if (target.Current) return &target;
  }
  return nullptr;
}

// The target's current context, or null; `target` is a Target, const or not.
template <class T>
auto FindCurrentContext(T& target) -> decltype(&target.Contexts.begin()->second) {
  for (auto& [key, context] : target.Contexts) {
    if (context.Current) return &context;
  }
  return nullptr;
}

}  // namespace zorvit::uaac
