#pragma once
// What happens to a command word that no level knows: it is handed to the
// Cloud Foundry tool, unless ZORVIT_NO_CF_BYPASS says otherwise.

#include <string>

#include "cli/command.h"

namespace zorvit::app {

// Runs `cf` with the context's arguments (which begin with `word`), after a
// note unless ZORVIT_NO_CF_BYPASS is false; refuses with status 1 when it is true.
cli::StepResult UnknownCommandFallback(cli::Context& context, const std::string& word);

}  // namespace zorvit::app
