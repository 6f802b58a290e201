#pragma once
// `zorvit login`: logs in to one of the platform's regional API endpoints
// through the Cloud Foundry tool's own login.

#include "cli/command.h"

namespace zorvit::commands::login {

// The command record "login" (short name "l").
cli::Command LoginCommand();

}  // namespace zorvit::commands::login
