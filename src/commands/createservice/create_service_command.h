#pragma once
// `zorvit create-service`: creates a platform service instance together with
// what it needs on a UAA instance.

#include "cli/command.h"

namespace zorvit::commands::createservice {

// The command record "create-service" (short name "cs").
cli::Command CreateServiceCommand();

}  // namespace zorvit::commands::createservice
