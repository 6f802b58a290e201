#pragma once
// The top level of the command tree.

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/help.h"

namespace zorvit::app {

// The top-level record: the registry's commands, the help and version flags,
// the unknown-command fallback. `programPath` is the first command-line word.
cli::App TopLevel(const std::string& programPath, const cli::HelpPrinter& help);

// The command line as a crash report may quote it: program and words joined by
// spaces, with the values of zorvit's secret flags hidden, the words handed to
// cf masked as the trace masks a cf child's, and the generic rules of
// trace/redact.h applied to every word.
std::string MaskedCommandLine(const cli::App& top, const std::vector<std::string>& argv);

}  // namespace zorvit::app
