/*
 * Turns the `login` command's flags and an optional region menu into one interactive `cf login`
 * run against the chosen regional endpoint. ChooseRegion yields a menu choice, either from a
 * region switch or typed by the user. Login maps that choice back through kRegions, adds the
 * credential and target flags that were set, and runs cf.
 */
#include "commands/login/login_command.h"

#include <array>
#include <string>
#include <vector>

#include "base/strings.h"
#include "build_settings.h"
#include "cli/context.h"
#include "global/global.h"

namespace zorvit::commands::login {
namespace {

// One region as the menu shows it (choice, line), as a switch names it (flag) and as cf is pointed
// at it (endpoint).
struct Region {
  const char* choice;
  const char* menuLine;
  const char* flag;
  const char* endpoint;
};

constexpr std::array<Region, 4> kRegions{{
    {"1", "1. US-West", "us-west", settings::kApiUsWest},
    {"2", "2. US-East", "us-east", settings::kApiUsEast},
    {"3", "3. Japan", "japan", settings::kApiJapan},
    {"4", "4. UK", "uk", settings::kApiUk},
}};

std::string ChooseRegion(cli::Context& context) {
  // When several region switches are given, the first in kRegions order wins: `--uk --us-east`
  // picks "2".
  for (const Region& region : kRegions) {
    if (context.Bool(region.flag)) return region.choice;
  }
  for (const Region& region : kRegions) global::UI->Say(region.menuLine);
  // The typed answer is trimmed but otherwise must match a choice exactly, so " 3 " picks Japan
  // while "Japan" or "3." do not.
  return base::TrimSpace(global::UI->Ask("Choose the PoP to set"));
}

cli::StepResult Login(cli::Context& context) {
  std::string choice = ChooseRegion(context);
  const Region* chosen = nullptr;
  for (const Region& region : kRegions) {
    if (choice == region.choice) chosen = &region;
  }
  // Anything outside "1" to "4", such as "5" or an empty answer, ends here with exit code 1.
  if (chosen == nullptr) return cli::ExitError{"Invalid choice!", 1};

  std::vector<std::string> args{"login", "-a", chosen->endpoint};
  // Only flags the user set are passed on: `-o dev` becomes "-o", "dev" after "-a ENDPOINT".
  for (const char* name : {"u", "p", "o", "s"}) {
    if (context.IsSet(name)) {
      args.push_back(std::string("-") + name);
      args.push_back(context.String(name));
    }
  }
  if (context.Bool("skip-ssl-validation")) args.push_back("--skip-ssl-validation");
  if (context.Bool("sso")) args.push_back("--sso");

  // Run interactively, so cf can ask for whatever the flags left out, for example the password or
  // an SSO passcode.
  if (!global::Sh->Interactive()->Command("cf", args)->Run().ok()) {
    global::UI->Failed("Error while logging user in");
  }
  return cli::Continue();
}

}  // namespace

cli::Command LoginCommand() {
  cli::Command command;
  command.name = "login";
  command.shortName = "l";
  command.usage = "Log user in to the Zorvit Platform";
  command.flags = {
      cli::TextFlag("u", "`Username`"),
      cli::SecretFlag("p", "`Password`"),
      cli::TextFlag("o", "`Org`"),
      cli::TextFlag("s", "`Space`"),
      cli::SwitchFlag("skip-ssl-validation",
                      "Skip verification of the API endpoint. Not recommended!"),
      cli::SwitchFlag("sso", "Use a one-time password to login"),
      cli::SwitchFlag("us-west", "Login to the Zorvit US-West PoP"),
      cli::SwitchFlag("us-east", "Login to the Zorvit US-East PoP"),
      cli::SwitchFlag("japan", "Login to the Zorvit Japan PoP"),
      cli::SwitchFlag("uk", "Login to the Zorvit UK PoP"),
  };
  command.action = Login;
  return command;
}

}  // namespace zorvit::commands::login
