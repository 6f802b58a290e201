#pragma once
// The claims inside an access token (a JSON Web Token), read without any server
// call and without checking the signature.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/process_value.h"
#include "base/result.h"

namespace zorvit::uaa {

struct TokenClaims {
  std::string ID;  // jti
  std::string Subject;
  std::vector<std::string> Scopes;
  std::string ClientID;
  std::string GrantType;
  std::string UserID;
  std::string Origin;
  std::string UserName;
  std::string Email;
  std::int64_t AuthTime = 0;  // seconds since 1970-01-01 UTC, as the three below
  std::int64_t IssuedAt = 0;
  std::int64_t ExpiresAt = 0;
  // Whether the token has an `exp` at all: one of 0 or below is a time long
  // past, while a token without one has no expiry that can be read.
  bool HasExpiry = false;
  std::string Issuer;
  std::string ZoneID;
  std::vector<std::string> Audience;
  std::int64_t NotBefore = 0;

  // No error when the claims hold now; else "Token is expired", "Token used
  // before issued" or "Token is not valid yet".
  base::Status IsValid() const;
  // The same at `now` (seconds since 1970-01-01 UTC).
  base::Status IsValidAt(std::int64_t now) const;
};

class TokenClaimsFactoryInterface {
 public:
  virtual ~TokenClaimsFactoryInterface() = default;
  // The claims of `token`; "Token contains invalid number of segments",
  // "Failed to decode token claims" or "Malformed token" when it has none.
  virtual base::Result<TokenClaims> New(const std::string& token) = 0;
};

extern base::ProcessValue<TokenClaimsFactoryInterface> TokenClaimsFactory;

// The bytes of one token segment: "=" appended up to a multiple of four, then
// base64 in the URL-safe alphabet with padding required.
base::Result<std::string> DecodeSegment(std::string_view seg);

}  // namespace zorvit::uaa
