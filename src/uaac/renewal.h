#pragma once
// The renewal of an expired log-in with its refresh token. Only an answer
// that brings a token commands can send is kept: one without a token or its
// type, or whose new token is itself expired (or about to be), is refused
// like a refused grant, so that the stored log-in and its refresh token stay
// as they were and nothing is sent with an empty or dead token.

#include <cstdint>

#include "base/result.h"
#include "uaa/token_response.h"
#include "uaac/targets.h"

namespace zorvit::uaac {

// New tokens for `context` of `target` by the refresh-token grant (the
// context's client with an empty secret, the target's TLS settings), checked
// at `now`. The error says why they cannot be used: the issuer's error, or
// what the answer lacks.
base::Result<uaa::TokenResponse> Renew(const Target& target, const Context& context,
                                       std::int64_t now);

// Why the answer to a refresh cannot be used at `now`; nothing when it can.
// A token whose expiry cannot be read is taken as it is, as a stored one is.
base::Status CheckRenewal(const uaa::TokenResponse& tr, std::int64_t now);

}  // namespace zorvit::uaac
