#pragma once
// The subcommands of `zorvit uaa` that log in to UAA instances and choose
// among the stored targets.

#include "cli/command.h"

namespace zorvit::commands::uaa {

// `uaa login UAA_INSTANCE CLIENT_ID [USERNAME]`: a token by the client
// credentials grant, or by the password grant when a user name is given or,
// with --sso, a one-time passcode.
cli::Command LoginCommand();
// `uaa target [ID]`: shows the current target, after selecting row ID.
cli::Command TargetCommand();
// `uaa targets`: lists every target and context.
cli::Command TargetsCommand();
// `uaa token [--raw | --verify]`: the current context's token described (with
// --verify, its signature and issuer checked), or with --raw the value of an
// Authorization header alone.
cli::Command TokenCommand();
// `uaa curl PATH`: a request to the current target's own address with the
// current token; the answer printed as received.
cli::Command CurlCommand();
// `uaa password`: the current user's own password changed, given the old one.
cli::Command PasswordCommand();

}  // namespace zorvit::commands::uaa
