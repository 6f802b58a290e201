#pragma once
// What `uaa targets`, `uaa login` and `uaa target` print about the store. The
// name of each target is that of its zorvit-uaa service instance, fetched from
// the Cloud Controller.

#include <string>
#include <string_view>
#include <vector>

#include "uaac/targets.h"

namespace zorvit::uaac {

// The table of every target and context, numbered as ForEachRow numbers them;
// "No UAA targets" when there is none. A target whose instance cannot be
// fetched shows no rows, and a line says that some could not be.
void PrintTargets(const std::vector<Target>& targets);

// The current target with its URL and its current context; "No UAA target set"
// when there is none.
void PrintCurrentTarget(const std::vector<Target>& targets);

// The access token as the screen shows it: "..." and its last eight
// characters (never more than half of it), enough to tell two tokens apart
// without handing a usable token to whoever sees the screen or its log.
std::string RedactToken(std::string_view token);

}  // namespace zorvit::uaac
