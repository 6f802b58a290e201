#include <optional>
#include <string>
#include <vector>

#include "base/strings.h"
#include "cf/constants.h"
#include "cf/lookup.h"
#include "cli/context.h"
#include "commands/helpers/completions.h"
#include "commands/helpers/service_info.h"
#include "commands/helpers/uaa.h"
#include "commands/uaa/subcommands.h"
#include "global/global.h"
#include "terminal/color.h"
#include "uaa/info.h"
#include "uaa/token_issuer.h"
#include "uaac/instance.h"
#include "uaac/targets.h"

namespace zorvit::commands::uaa {
namespace {

namespace lib = zorvit::uaa;

cli::StepResult LoginBefore(cli::Context& context) {
  if (context.NArg() < 2 || context.NArg() > 3) return cli::ExitError{"Incorrect Usage", 1};
  return std::nullopt;
}

// The UAA's base URL, the text at "uri" in the instance's credentials.
std::string UaaURL(const helpers::UaaInstance& instance) {
  std::optional<json::Json> uri;
  if (instance.credentials) {
    uri = helpers::ServiceInfo->ResolveJSONPath(*instance.credentials, cf::constants::ZorvitUaaURI);
  }
  if (!uri || !uri->is_string() || uri->get_ref<const std::string&>().empty()) {
    global::UI->Failed("Zorvit UAA service instance %s has no %q in its credentials",
                       terminal::EntityNameColor(instance.item.Name), cf::constants::ZorvitUaaURI);
  }
  return uri->get<std::string>();
}

// Every part between commas, as typed: "a, b" asks for "a" and " b".
std::vector<std::string> Scopes(const std::string& flag) {
  if (flag.empty()) return {};
  return base::Split(flag, ",");
}

// The flag's value, else the answer to `prompt`, typed without echo.
std::string SecretFrom(cli::Context& context, const char* flag, const char* prompt) {
  std::string value = context.String(flag);
  return value.empty() ? global::UI->AskForPassword(prompt) : value;
}

cli::StepResult Login(cli::Context& context) {
  terminal::UI& ui = *global::UI;
  std::string caCert = context.String("ca-cert");
  bool skipSsl = context.Bool("skip-ssl-validation");

  helpers::UaaInstance instance = helpers::Uaa->FetchInstance(context.Arg(0));
  std::string url = UaaURL(instance);

  // The server is probed before anything secret is asked for.
  auto info = lib::InfoClientFactory->New(url, skipSsl, caCert);
  if (!info) ui.Failed("%s", info.error());
  if (base::Status probe = (*info)->Server(); !probe.ok()) ui.Failed("%s", probe.error());

  std::vector<std::string> scopes = Scopes(context.String("scope"));
  std::string secret = SecretFrom(context, "secret", "Client Secret");
  auto issuer = lib::TokenIssuerFactory->New(url, context.Arg(1), secret, skipSsl, caCert);
  if (!issuer) ui.Failed("%s", issuer.error());

  base::Result<lib::TokenResponse> token =
      context.NArg() == 2
          ? (*issuer)->ClientCredentialsGrant(scopes)
          : (*issuer)->PasswordGrant(context.Arg(2),
                                     SecretFrom(context, "password", "User Password"), scopes);
  if (!token) ui.Failed("%s", token.error());

  uaac::Targets->SetCurrent(url, uaac::InstancePath(instance.item.GUID), skipSsl, caCert, *token);
  uaac::Targets->PrintCurrent();
  return std::nullopt;
}

void LoginCompletion(cli::Context& context) {
  terminal::UI& ui = *global::UI;
  bool printed = false;
  if (context.NArg() == 0) {
    for (const std::string& name : cf::Lookup->ZorvitUaaInstances()) {
      ui.Say(name);
      printed = true;
    }
  } else if (context.NArg() == 1) {
    ui.Say("Enter: CLIENT_ID");
    ui.Say("_");
    printed = true;
  }
  if (printed) return;
  if (context.NArg() == 2) ui.Say("[USERNAME]");
  helpers::Completions->PrintFlags(context, context.command()->flags);
}

}  // namespace

cli::Command LoginCommand() {
  cli::Command command;
  command.name = "login";
  command.shortName = "l";
  command.usage = "Login and target the specified Zorvit UAA instance";
  command.argsUsage = "UAA_INSTANCE CLIENT_ID [USERNAME]";
  command.flags = {
      cli::TextFlag("ca-cert",
                    "Use the given CA certificate `file` to validate the target's SSL certificate"),
      cli::SwitchFlag("skip-ssl-validation",
                      "Do not attempt to validate the target's SSL certificate"),
      cli::SecretFlag("secret, s", "The `secret` for the client"),
      cli::TextFlag("scope", "Comma separated list of `scopes` to request"),
      cli::SecretFlag("password, p", "The user `password`"),
  };
  command.before = LoginBefore;
  command.action = Login;
  command.completion = LoginCompletion;
  return command;
}

}  // namespace zorvit::commands::uaa
