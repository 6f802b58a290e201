#pragma once
// The action of a command whose work has not landed yet: it says so and fails,
// so no caller mistakes it for success.

#include <string>

#include "cli/command.h"

namespace zorvit::commands::helpers {

inline cli::Step NotAvailableYet(std::string commandLine) {
  return [commandLine](cli::Context&) -> cli::StepResult {
    return cli::ExitError{"'" + commandLine + "' is not available in this build yet.", 1};
  };
}

}  // namespace zorvit::commands::helpers
