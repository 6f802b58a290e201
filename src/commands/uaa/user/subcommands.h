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
// `user password USER_NAME`: gives an account a new password.
cli::Command PasswordCommand();
// `user activate USER_NAME`, `user deactivate USER_NAME`: lets an account
// log in again, or stops it from logging in.
cli::Command ActivateCommand();
cli::Command DeactivateCommand();
// `user unlock USER_NAME`: unlocks an account locked after failed log-ins.
cli::Command UnlockCommand();

}  // namespace zorvit::commands::uaa::user
