#pragma once
// The subcommands of `zorvit uaa user`, each acting on one user account of the
// current UAA target, named by its user name.

#include "cli/command.h"

namespace zorvit::commands::uaa::user {

// The one argument of every subcommand.
inline constexpr const char* kUserNameArgument = "USER_NAME";

// `user create USER_NAME`: creates an account.
cli::Command CreateCommand();
// `user get USER_NAME`: prints an account as JSON.
cli::Command GetCommand();
// `user update USER_NAME`: changes the fields its flags name.
cli::Command UpdateCommand();
// `user delete USER_NAME`: removes an account.
cli::Command DeleteCommand();

}  // namespace zorvit::commands::uaa::user
