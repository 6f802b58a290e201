#pragma once
// The top-level commands, in their fixed order.

#include <vector>

#include "cli/command.h"

namespace zorvit::app {

// cf, login, cache, create-service, service-info, uaa.
std::vector<cli::Command> Registry();

}  // namespace zorvit::app
