#pragma once
// The public keys a UAA server signs its tokens with, as its /token_keys
// lists them to anyone (no log-in): a server lists its shared keys only to a
// client holding uaa.resource, so a key set read here holds RSA keys, and EC
// keys where a server shows them.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "uaa/target.h"

namespace zorvit::uaa {

// One key of the set (a JSON Web Key); a member the key lacks is empty.
struct TokenKey {
  std::string ID;         // kid
  std::string Type;       // kty: "RSA", "EC", or "MAC" for a shared key
  std::string Algorithm;  // alg: "RS256", "ES256", "HS256"...
  std::string Modulus;    // n, big-endian bytes in base64url (older servers: standard base64)
  std::string Exponent;   // e, as n
  std::string Curve;      // crv of an EC key: "P-256"
  std::string X;          // x and y of an EC key, in base64url
  std::string Y;
  std::string Value;  // value: an RSA key's public key as PEM, or a shared key's secret
};

// The keys of a /token_keys answer, {"keys": [{...}, ...]} (member names read
// without regard to case); an error when `body` is not such a set.
base::Result<std::vector<TokenKey>> DecodeTokenKeys(std::string_view body);

// The URL of `path` ("/token_keys") on the UAA at `targetURL`, a trailing "/"
// of the target's dropped: targets are stored as they were given at log-in.
std::string OnTarget(const std::string& targetURL, std::string_view path);

// GETs the target's key set with the target's TLS settings and no
// credentials; the transport's error unchanged, "Invalid status response: %d"
// for a status of 400 or more, or DecodeTokenKeys's.
base::Result<std::vector<TokenKey>> FetchTokenKeys(const Target& target);

}  // namespace zorvit::uaa
