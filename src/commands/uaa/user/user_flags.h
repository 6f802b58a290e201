#pragma once
// The flags of `uaa user create` and `uaa user update` that fill a user
// account's fields, and how they change an account.

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/context.h"
#include "uaa/user.h"

namespace zorvit::commands::uaa::user {

// The texts given to the user flags; empty when a flag was not given.
struct CommandFlagDestinations {
  std::string GivenName;
  std::string FamilyName;
  std::string Emails;
  std::string Phones;
  std::string Password;  // create only
};

// The four flags that fill a user's fields, in the order help shows them.
std::vector<cli::Flag> UserFlags();

CommandFlagDestinations ReadUserFlags(const cli::Context& context);

// Changes `user` only where a flag is not empty: the given and family names,
// and the e-mail addresses and phone numbers (split at commas and white
// space, each one a value that is not primary). Applied to an empty user this
// gives a new account.
void ApplyUserFlags(const CommandFlagDestinations& flags, zorvit::uaa::User& user);

}  // namespace zorvit::commands::uaa::user
