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

bool LogsInByPasscode(cli::Context& context) {
  return context.Bool("sso") || !context.String("passcode").empty();
}

cli::StepResult LoginBefore(cli::Context& context) {
  // A one-time passcode stands for the user: a passcode log-in names none.
  std::size_t most = LogsInByPasscode(context) ? 2 : 3;
  if (context.NArg() < 2 || context.NArg() > most) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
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

// The question for a passcode: the server's own prompt, which names the page
// where a browser logged in through the identity provider gets a code, else
// the server's usual words with the target's page. Probes the server too.
std::string PasscodeQuestion(lib::InfoClient& info, const std::string& url) {
  auto prompt = info.PasscodePrompt();
  if (!prompt) global::UI->Failed("%s", prompt.error());
  if (*prompt) return **prompt;
  return "Temporary Authentication Code ( Get one at " + url + "/passcode )";
}

// The passcode flag, else the answer to `question` typed without echo.
std::string PasscodeFrom(cli::Context& context, const std::string& question) {
  std::string passcode = context.String("passcode");
  if (passcode.empty()) passcode = global::UI->AskForPassword(question);
  // Without a terminal the question reads nothing; the server would only say
  // that the code is missing.
  if (passcode.empty()) {
    global::UI->Failed(
        "A passcode is required: type it at the prompt on a terminal, or give --passcode");
  }
  return passcode;
}

// A token by the grant the words ask for: a passcode, a user's password, or
// the client's own credentials.
base::Result<lib::TokenResponse> Grant(cli::Context& context, lib::TokenIssuer& issuer,
                                       const std::vector<std::string>& scopes,
                                       const std::string& passcodeQuestion) {
  if (LogsInByPasscode(context)) {
    return issuer.PasscodeGrant(PasscodeFrom(context, passcodeQuestion), scopes);
  }
  if (context.NArg() == 2) return issuer.ClientCredentialsGrant(scopes);
  return issuer.PasswordGrant(context.Arg(2), SecretFrom(context, "password", "User Password"),
                              scopes);
}

cli::StepResult Login(cli::Context& context) {
  terminal::UI& ui = *global::UI;
  std::string caCert = context.String("ca-cert");
  bool skipSsl = context.Bool("skip-ssl-validation");

  helpers::UaaInstance instance = helpers::Uaa->FetchInstance(context.Arg(0));
  std::string url = UaaURL(instance);

  // The server is probed before anything secret is asked for; a passcode
  // that is to be asked for takes its question from the same answer.
  auto info = lib::InfoClientFactory->New(url, skipSsl, caCert);
  if (!info) ui.Failed("%s", info.error());
  std::string passcodeQuestion;
  if (LogsInByPasscode(context) && context.String("passcode").empty()) {
    passcodeQuestion = PasscodeQuestion(**info, url);
  } else if (base::Status probe = (*info)->Server(); !probe.ok()) {
    ui.Failed("%s", probe.error());
  }

  std::vector<std::string> scopes = Scopes(context.String("scope"));
  std::string secret = SecretFrom(context, "secret", "Client Secret");
  auto issuer = lib::TokenIssuerFactory->New(url, context.Arg(1), secret, skipSsl, caCert);
  if (!issuer) ui.Failed("%s", issuer.error());

  base::Result<lib::TokenResponse> token = Grant(context, **issuer, scopes, passcodeQuestion);
  if (!token) ui.Failed("%s", token.error());

  uaac::Targets->SetCurrent(url, uaac::InstancePath(instance.item.GUID), skipSsl, caCert, *token);
  uaac::Targets->PrintCurrent();
  return cli::Continue();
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
  if (context.NArg() == 2 && !LogsInByPasscode(context)) ui.Say("[USERNAME]");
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
      cli::SwitchFlag("sso", "Log in with a one-time passcode from the UAA's web log-in page"),
      cli::SecretFlag("passcode", "The one-time `passcode` (implies --sso)"),
  };
  command.before = LoginBefore;
  command.action = Login;
  command.completion = LoginCompletion;
  return command;
}

}  // namespace zorvit::commands::uaa
