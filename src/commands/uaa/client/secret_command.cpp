/*
 * Gives a client a new secret in one of three ways, chosen by switches. With no switch,
 * ChangeClientSecret replaces the secret outright. With --add, a second secret goes beside the
 * current one, and a later --delete-old removes the older of the two. CheckArguments runs before
 * the action and refuses --delete-old together with --add or --secret; CompleteSecret keeps the
 * same rule when it offers flags.
 */
#include "cli/context.h"
#include "commands/helpers/completions.h"
#include "commands/uaa/client/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"
#include "uaa/scim_accounts.h"

namespace zorvit::commands::uaa::client {
namespace {

using zorvit::uaa::SecretRotation;

// --add and --delete-old are the two ends of one rotation, and --delete-old
// sets no secret: a secret given to it would be dropped unseen.
cli::StepResult CheckArguments(cli::Context& context) {
  // An argument error is returned as it is, before the flag combination is looked at.
  if (cli::StepResult argument = RequireOneArgument(context); !argument.ok()) return argument;
  // IsSet is used rather than the flag's text, so even an empty --secret counts as given beside
  // --delete-old.
  if (context.Bool("delete-old") && (context.Bool("add") || context.IsSet("secret"))) {
    return cli::ExitError{"Incorrect Usage", 1};
  }
  return cli::Continue();
}

// An absent --secret and an empty one both lead to a verified prompt.
std::string NewSecret(cli::Context& context) {
  std::string secret = context.String("secret");
  if (secret.empty()) secret = global::UI->AskForVerifiedPassword("New Client Secret");
  return secret;
}

cli::StepResult ChangeSecret(cli::Context& context) {
  ScimSession session = OpenScim();
  std::string clientID = context.First();
  std::string name = terminal::EntityNameColor(clientID);
  // --delete-old is tested first; CheckArguments has already ruled out --add or --secret beside
  // it.
  if (context.Bool("delete-old")) {
    global::UI->Say("Deleting the old secret of client %s on service instance %s", name,
                    session.InstanceName());
    // kDeleteOld carries no secret, hence the empty text.
    FailOn(
        zorvit::uaa::RotateClientSecret(*session.scim, clientID, SecretRotation::kDeleteOld, ""));
  } else if (context.Bool("add")) {
    // The secret is got before the message, so a prompt always comes before "Adding a secret ...".
    std::string secret = NewSecret(context);
    global::UI->Say("Adding a secret to client %s on service instance %s", name,
                    session.InstanceName());
    FailOn(zorvit::uaa::RotateClientSecret(*session.scim, clientID, SecretRotation::kAdd, secret));
  } else {
    // Without a switch the current secret is replaced at once instead of being rotated.
    std::string secret = NewSecret(context);
    global::UI->Say("Changing the secret of client %s on service instance %s", name,
                    session.InstanceName());
    FailOn(zorvit::uaa::ChangeClientSecret(*session.scim, clientID, secret));
  }
  global::UI->Ok();
  return cli::Continue();
}

// After the client ID, the flags not given yet that may still join the
// ones given: none after --delete-old, and it not after --add or a secret.
void CompleteSecret(cli::Context& context) {
  // With no argument yet, the hint is the CLIENT_ID argument followed by flags.
  if (context.NArg() == 0) return ArgumentThenFlags(kClientIdArgument)(context);
  // A new secret is under way when --add or --secret was given, so --delete-old may not join it.
  bool changing = context.Bool("add") || context.IsSet("secret");
  std::vector<cli::Flag> flags;
  for (const cli::Flag& flag : context.command()->flags) {
    // For example, `secret app --add` passes on secret and add, while `secret app --delete-old`
    // passes on an empty list.
    if (context.Bool("delete-old") || (changing && flag.name == "delete-old")) continue;
    flags.push_back(flag);
  }
  helpers::Completions->PrintFlags(context, flags);
}

}  // namespace

cli::Command SecretCommand() {
  // The empty short name gives this subcommand no alias.
  cli::Command command = OneArgumentCommand(
      "secret", "",
      "Change the secret of a client registered with the targeted Zorvit UAA instance",
      kClientIdArgument,
      {
          cli::SecretFlag("secret, s", "The new `secret` for the client"),
          cli::SwitchFlag("add",
                          "Add the secret beside the current one: both work until "
                          "--delete-old"),
          cli::SwitchFlag("delete-old", "Delete the older of the client's two secrets"),
      },
      ChangeSecret);
  // CheckArguments itself calls RequireOneArgument, so it can stand as the only before step.
  command.before = CheckArguments;
  command.completion = CompleteSecret;
  return command;
}

}  // namespace zorvit::commands::uaa::client
