#pragma once
// When a stored log-in stops being usable, and how that is told. A token
// counts as expired a little before its `exp`, so that it does not run out
// on its way to the server; an `exp` of 0 or below is long past. A token
// whose claims cannot be read, or that has no `exp`, is taken as it is.

#include <cstdint>
#include <optional>
#include <string>

#include "uaac/targets.h"

namespace zorvit::uaac {

// Seconds before `exp` from which a token is no longer sent.
inline constexpr std::int64_t kExpiryMargin = 30;

// Seconds since 1970-01-01 UTC.
std::int64_t Now();

// The `exp` claim of an access token, whatever its value; nothing when its
// claims cannot be read or have no `exp`.
std::optional<std::int64_t> ExpiresAt(const std::string& accessToken);

// Whether a token expiring at `expiresAt` must not be sent at `now`: it has
// expired or expires within the margin. False when its expiry is not known.
bool HasExpired(std::optional<std::int64_t> expiresAt, std::int64_t now);

// "2026-12-16 14:03:11 UTC".
std::string FormatUTC(std::int64_t seconds);

// How far `when` is from `now`: "in 11h 58m", "expired 5m ago", "in 40s",
// "in 2d 3h".
std::string FromNow(std::int64_t when, std::int64_t now);

// "The log-in of client admin to my-uaa expired at ... UTC. Log in again:
// zorvit uaa login my-uaa admin" (with the user name for a password grant);
// "expires at" while `expiresAt` is still ahead of `now`, inside the margin.
// `renewalError`, when not empty, says why the refresh token did not help.
std::string ExpiredLogInText(const std::string& instanceName, const Context& context,
                             std::int64_t expiresAt, std::int64_t now,
                             const std::string& renewalError);

}  // namespace zorvit::uaac
