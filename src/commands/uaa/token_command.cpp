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
#include "uaa/token_signature.h"
#include "uaac/expiry.h"
#include "uaac/targets.h"

namespace zorvit::commands::uaa {
namespace {

using terminal::EntityNameColor;

cli::StepResult NoArguments(cli::Context& context) {
  // --raw prints the token alone, so there is no description to add a row to.
  if (context.NArg() != 0 || (context.Bool("raw") && context.Bool("verify"))) {
    return cli::ExitError{"Incorrect Usage", 1};
  }
  return cli::Continue();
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
// never shown. With `verify`, its signature and issuer are checked against the
// target's keys first: a row says with which key, or after the description
// the command fails saying what did not match.
void DescribeToken(bool verify) {
  terminal::UI& ui = *global::UI;
  uaac::CurrentTarget current = uaac::Targets->GetCurrentAsStored();
  std::optional<base::Result<std::string>> verified;
  if (verify) verified = zorvit::uaa::VerifyToken(current.target, current.context.Access);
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
  if (verified && verified->ok()) {
    add("Signature:", "verified with key " + (verified->value().empty() ? std::string("(no kid)")
                                                                        : verified->value()));
  }
  table->Print();
  if (verified && !verified->ok()) ui.Failed("Token not verified: %s", verified->error());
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
      cli::SwitchFlag("verify",
                      "Check the token's signature with the target's public keys "
                      "(/token_keys) and its issuer"),
  };
  command.before = NoArguments;
  command.action = [](cli::Context& context) -> cli::StepResult {
    if (context.Bool("raw")) {
      PrintRawToken();
    } else {
      DescribeToken(context.Bool("verify"));
    }
    return cli::Continue();
  };
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa
