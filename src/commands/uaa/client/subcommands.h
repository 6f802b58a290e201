#pragma once
// The subcommands of `zorvit uaa client`, each acting on one client
// registration of the current UAA target.

#include "cli/command.h"

namespace zorvit::commands::uaa::client {

// The one argument of every subcommand.
inline constexpr const char* kClientIdArgument = "CLIENT_ID";

// `client create CLIENT_ID`: registers a client.
cli::Command CreateCommand();
// `client get CLIENT_ID`: prints a registration as JSON.
cli::Command GetCommand();
// `client update CLIENT_ID`: changes the fields its flags name.
cli::Command UpdateCommand();
// `client delete CLIENT_ID`: removes a registration.
cli::Command DeleteCommand();
// `client secret CLIENT_ID`: gives a registration a new secret, at once or
// in two steps that keep the old one working meanwhile (--add, --delete-old).
cli::Command SecretCommand();

}  // namespace zorvit::commands::uaa::client
