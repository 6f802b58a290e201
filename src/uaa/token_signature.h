#pragma once
// Whether an access token was really signed by its UAA server: its signature
// checked with the server's public key that the token's header names, and its
// issuer compared with the server's token endpoint. Reading the claims
// (token_claims.h) checks neither.

#include <string>
#include <vector>

#include "base/result.h"
#include "uaa/target.h"
#include "uaa/token_keys.h"

namespace zorvit::uaa {

// The ID of the key among `keys` that `token` is signed with, once its
// signature checks: the key whose kid the token's header gives, or the only
// key when the header gives none. RS256, RS384 and RS512 with RSA keys and
// ES256 with P-256 keys, through libcrypto. Else the reason, a lower-case
// phrase: the header cannot be read, no such key, a key of another kind or
// algorithm, a shared (symmetric) key or algorithm, which cannot be checked
// without its secret, an algorithm not supported, or a signature that does not
// match; or the error of loading libcrypto.
base::Result<std::string> VerifyTokenSignature(const std::string& token,
                                               const std::vector<TokenKey>& keys);

// The issuer of the tokens of the UAA at `targetURL`: its token endpoint,
// "/oauth/token" after it.
std::string TokenIssuer(const std::string& targetURL);

// VerifyTokenSignature with the keys the target lists (FetchTokenKeys), then
// the token's `iss` compared with TokenIssuer of the target: the key's ID
// when both hold, else the reason (naming the key set's URL when the keys
// cannot be read or none matches).
base::Result<std::string> VerifyToken(const Target& target, const std::string& token);

}  // namespace zorvit::uaa
