#pragma once
// `zorvit service-info`: prints the credentials of a service instance.

#include "cli/command.h"

namespace zorvit::commands::serviceinfo {

// The command record "service-info" (short name "si").
cli::Command ServiceInfoCommand();

}  // namespace zorvit::commands::serviceinfo
