#pragma once
// Runs a command line through the command tree: flags, help, version,
// completion, the chosen command's steps, and exit handling.

#include <string>
#include <vector>

#include "cli/command.h"

namespace zorvit::cli {

// The word that, last on a command line, asks for completion candidates.
inline constexpr const char* kCompletionMarker = "--generate-bash-completion";

// True when `words` (the words after the program name) ask for completion
// candidates, that is when the marker is the last of them.
bool AsksForCompletion(const std::vector<std::string>& words);

// The built-in parts every level gets.
Flag HelpFlag();
Flag VersionFlag();
Command HelpCommand();

// Processes `words` (the words after the program name) at the top level `app`
// and returns the exit status. A usage error is status 1, help, version and
// completion status 0, an exit error its own status.
int RunApp(App& app, const std::vector<std::string>& words);

// Prints the candidates of a level: each command's name, short name and aliases.
void DefaultCompletion(Context& context);

}  // namespace zorvit::cli
