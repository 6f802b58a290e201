#pragma once
// The flags of `uaa client create` and `uaa client update` that fill a client
// registration's fields, and how they change a registration.

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/context.h"
#include "uaa/client.h"

namespace zorvit::commands::uaa::client {

// The texts given to the client flags; empty when a flag was not given.
struct CommandFlagDestinations {
  std::string Name;
  std::string Scopes;
  std::string Grants;
  std::string Authorities;
  std::string AccessTokenTimeout;
  std::string RefreshTokenTimeout;
  std::string RedirectURI;
  std::string AutoApprove;
  std::string SignupRedirect;
  std::string Secret;  // create only
};

// The nine flags that fill a client's fields, in the order help shows them.
std::vector<cli::Flag> ClientFlags();

CommandFlagDestinations ReadClientFlags(const cli::Context& context);

// Changes `client` only where a flag asks for it: a text or list flag that is
// not empty replaces its field (a list flag split at commas and white space),
// a validity that reads as a number other than 0 replaces its field. Applied
// to an empty client this gives a new registration. Fails the command with
// "Invalid value. ..." when a validity is not a whole number.
void ApplyClientFlags(const CommandFlagDestinations& flags, zorvit::uaa::Client& client);

}  // namespace zorvit::commands::uaa::client
