#pragma once
// `zorvit cf ...`: runs the Cloud Foundry tool on the user's terminal.

#include "cli/command.h"

namespace zorvit::commands::cf {

// The command record "cf".
cli::Command CfCommand();

// Runs `cf` with the context's arguments ("--" dropped); an exit error with
// status 1 and no message when cf cannot be run or fails. Also the action of
// the unknown-command fallback.
cli::StepResult Action(cli::Context& context);

}  // namespace zorvit::commands::cf
