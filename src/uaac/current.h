#pragma once
// Which target and context are current. Only the first current target in list
// order counts, and within it the first current context in key order; flags
// left on the contexts of a target that is not current count for nothing.

#include <vector>

#include "uaac/targets.h"

namespace zorvit::uaac {

// The current target, or null.
inline const Target* FindCurrentTarget(const std::vector<Target>& targets) {
  for (const Target& target : targets) {
    if (target.Current) return &target;
  }
  return nullptr;
}

// The target's current context, or null.
inline const Context* FindCurrentContext(const Target& target) {
  for (const auto& [key, context] : target.Contexts) {
    if (context.Current) return &context;
  }
  return nullptr;
}

}  // namespace zorvit::uaac
