/*
 * Decides what happens to a command word that no level knows, from ZORVIT_NO_CF_BYPASS. True
 * refuses with status 1. False hands the context to cf silently. A value ParseBool cannot read as
 * a boolean hands it over after a note.
 */
#include "app/fallback.h"

#include "base/strings.h"
#include "commands/cf/cf_command.h"
#include "global/global.h"
#include "terminal/color.h"

namespace zorvit::app {

cli::StepResult UnknownCommandFallback(cli::Context& context, const std::string& word) {
  std::optional<bool> noBypass = base::ParseBool(base::GetEnv("ZORVIT_NO_CF_BYPASS"));
  if (noBypass.value_or(false)) {
    global::UI->Say("'%s' is not a registered Zorvit CLI command.", terminal::CommandColor(word));
    return cli::ExitError{"", 1};
  }
  // Only the no-boolean case prints the note; an explicit false goes straight to cf.
  if (!noBypass) {
    global::UI->Say(
        "'%s' is not a registered Zorvit CLI command. Trying to run it as a CF CLI command.",
        terminal::CommandColor(word));
    global::UI->Say(
        terminal::AdvisoryColor("Note: To disable this message, set the ZORVIT_NO_CF_BYPASS "
                                "environment variable to 'false'"));
  }
  return commands::cf::Action(context);
}

}  // namespace zorvit::app
