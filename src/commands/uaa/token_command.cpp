#include <unistd.h>

#include <optional>
#include <string>

#include "base/process_value.h"
#include "base/strings.h"
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/subcommands.h"
#include "global/global.h"
#include "terminal/color.h"
#include "terminal/ui.h"
#include "terminal/writer.h"
#include "uaa/token_claims.h"
#include "uaac/expiry.h"
#include "uaac/targets.h"

namespace zorvit::commands::uaa {
namespace {

using terminal::EntityNameColor;

cli::StepResult NoArguments(cli::Context& context) {
  if (context.NArg() != 0) return cli::ExitError{"Incorrect Usage", 1};
  return std::nullopt;
}

// "TYPE TOKEN", the value of an Authorization header, alone on standard
// output: a failure (an expired log-in, no target) is told on standard error,
// so that a command substitution gets nothing rather than a message.
void PrintRawToken() {
  uaac::CurrentTarget current;
  {
    base::ScopedReplace<terminal::UI> toStderr(global::UI,
                                               terminal::NewUI(STDIN_FILENO, terminal::Stderr()));
    current = uaac::Targets->GetCurrent();
  }
  global::UI->Say(current.context.Type + " " + current.context.Access);
}

// How far the expiry is from now. A token still valid but inside the margin
// is one that commands do not send as it is: they renew it first, or refuse
// it when the log-in has no refresh token.
std::string ExpiryNote(std::int64_t expiresAt, std::int64_t now, const uaac::Context& context) {
  std::string note = uaac::FromNow(expiresAt, now);
  if (expiresAt <= now || !uaac::HasExpired(expiresAt, now)) return note;
  return note + (context.Refresh.empty() ? ", too soon to be sent: commands refuse it"
                                         : ", too soon to be sent: commands renew it first");
}

// The current context's token described from its claims; the token itself is
// never shown.
void DescribeToken() {
  terminal::UI& ui = *global::UI;
  uaac::CurrentTarget current = uaac::Targets->GetCurrentAsStored();
  auto claims = zorvit::uaa::TokenClaimsFactory->New(current.context.Access);
  if (!claims) ui.Say("The token's claims cannot be read: %s", claims.error());

  auto table = ui.Table({"", ""});
  auto add = [&table](const char* label, const std::string& value) {
    if (!value.empty()) table->Add({EntityNameColor(label), EntityNameColor(value)});
  };
  add("Target:", current.instance.Name);
  add("URL:", current.target.TargetURL);
  add("Client:", current.context.ClientID);
  add("User:", current.context.UserName);
  if (claims) {
    std::int64_t now = uaac::Now();
    add("Scopes:", base::Join(claims->Scopes, ", "));
    if (claims->IssuedAt > 0) add("Issued at:", uaac::FormatUTC(claims->IssuedAt));
    if (claims->HasExpiry) {
      add("Expires at:", uaac::FormatUTC(claims->ExpiresAt) + " (" +
                             ExpiryNote(claims->ExpiresAt, now, current.context) + ")");
    }
    add("Issuer:", claims->Issuer);
  }
  table->Print();
}

}  // namespace

cli::Command TokenCommand() {
  cli::Command command;
  command.name = "token";
  command.usage = "Describe the token of the current Zorvit UAA context";
  command.flags = {
      cli::SwitchFlag("raw",
                      "Print only TYPE TOKEN, the value of an Authorization header, "
                      "renewing an expired token first"),
  };
  command.before = NoArguments;
  command.action = [](cli::Context& context) -> cli::StepResult {
    if (context.Bool("raw")) {
      PrintRawToken();
    } else {
      DescribeToken();
    }
    return std::nullopt;
  };
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa
