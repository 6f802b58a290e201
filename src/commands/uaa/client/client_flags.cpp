/*
 * Reads the client flags into CommandFlagDestinations as raw text, then lays them over a
 * uaa::Client, so only the fields whose flags were given change and the rest keep what the client
 * already had. Reading and applying are separate steps, and ApplyClientFlags works on whatever
 * ReadClientFlags returned.
 */
#include "commands/uaa/client/client_flags.h"

#include "commands/uaa/scim_steps.h"

namespace zorvit::commands::uaa::client {
namespace {

void ReplaceText(const std::string& flag, std::string& field) {
  // An empty flag, given or not, leaves the field as it is.
  if (!flag.empty()) field = flag;
}

void ReplaceList(const std::string& flag, std::vector<std::string>& field) {
  // A non-empty flag replaces the whole list with SplitList's result; nothing is added to the old
  // entries.
  if (!flag.empty()) field = SplitList(flag);
}

// A validity of 0 means "not given": the server's value stays.
void ReplaceNumber(const std::string& flag, std::int64_t& field) {
  // Whenever ReadNumber yields 0, including for an explicit "0", the old value stays, so a
  // validity of zero cannot be set this way.
  if (std::int64_t seconds = ReadNumber(flag); seconds != 0) field = seconds;
}

}  // namespace

// The same nine text flags that create and update offer; "secret" is not among them.
std::vector<cli::Flag> ClientFlags() {
  return {
      cli::TextFlag("name", "The `name` of the client"),
      cli::TextFlag("scope", "Comma separated list of `scopes` on the client"),
      cli::TextFlag("authorized_grant_types",
                    "Comma separated list of `grant-types` for the client"),
      cli::TextFlag("authorities", "Comma separated list of `authorities` on the client"),
      cli::TextFlag("access_token_validity", "Validity of the access token in seconds"),
      cli::TextFlag("refresh_token_validity", "Validity of the refresh token in seconds"),
      cli::TextFlag("redirect_uri",
                    "Comma separated list of `uri` to redirect to on grant/deny of access request"),
      cli::TextFlag("autoapprove", "Comma separated list of auto approve `scopes` on the client"),
      cli::TextFlag("signup_redirect_url", "The `url` to redirect to when signing up"),
  };
}

// Every value is kept as text, validities included; they turn into numbers only when applied.
CommandFlagDestinations ReadClientFlags(const cli::Context& context) {
  return {
      .Name = context.String("name"),
      .Scopes = context.String("scope"),
      .Grants = context.String("authorized_grant_types"),
      .Authorities = context.String("authorities"),
      .AccessTokenTimeout = context.String("access_token_validity"),
      .RefreshTokenTimeout = context.String("refresh_token_validity"),
      .RedirectURI = context.String("redirect_uri"),
      .AutoApprove = context.String("autoapprove"),
      .SignupRedirect = context.String("signup_redirect_url"),
      .Secret = context.String("secret"),
  };
}

// Secret is carried in the destinations but left untouched here; only the nine other fields can
// change on the client.
void ApplyClientFlags(const CommandFlagDestinations& flags, zorvit::uaa::Client& client) {
  ReplaceText(flags.Name, client.Name);
  ReplaceList(flags.Scopes, client.Scopes);
  ReplaceList(flags.Grants, client.GrantTypes);
  ReplaceList(flags.Authorities, client.Authorities);
  ReplaceNumber(flags.AccessTokenTimeout, client.AccessTokenTimeout);
  ReplaceNumber(flags.RefreshTokenTimeout, client.RefreshTokenTimeout);
  ReplaceList(flags.RedirectURI, client.RedirectURI);
  ReplaceList(flags.AutoApprove, client.AutoApprove);
  ReplaceText(flags.SignupRedirect, client.SignupRedirect);
}

}  // namespace zorvit::commands::uaa::client
