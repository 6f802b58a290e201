#pragma once
// A leaf command run as the parser runs it, for the command tests: flags
// first, then the before step and the action.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exit.h"
#include "cli/command.h"
#include "cli/context.h"
#include "cli/flag_parser.h"
#include "global/global.h"

namespace zorvit::commands::uaa {

// The exit status of `command` run with `words`: a before step's error is
// said through the UI and gives its status, a failure through UI Failed 1.
inline int RunLeafCommand(const cli::Command& command, const std::vector<std::string>& words) {
  cli::ParsedFlags parsed = cli::ParseFlags(command.flags, cli::RearrangeLeafWords(words));
  EXPECT_FALSE(parsed.failure) << *parsed.failure;
  cli::App app;
  cli::Context context(app, parsed.flags, parsed.args, nullptr, false);
  context.SetCommand(&command);
  if (cli::StepResult before = command.before(context); !before.ok()) {
    global::UI->Say(before.error().message);
    return before.error().status;
  }
  try {
    return command.action(context).ok() ? 0 : 1;
  } catch (const base::QuietExit&) {
    return 1;
  }
}

}  // namespace zorvit::commands::uaa
