/*
 * Decodes the token endpoint's JSON answer into a TokenResponse and checks it. IsPresent requires
 * both tokens, and IsValid then decodes the access token's claims through TokenClaimsFactory.
 * GetAccessToken forms the Authorization value.
 */
#include "uaa/token_response.h"

#include "base/strings.h"
#include "json/json.h"
#include "uaa/token_claims.h"

namespace zorvit::uaa {

bool TokenResponse::IsPresent() const {
  return !Access.empty() && !Refresh.empty();
}

bool TokenResponse::IsValid() const {
  if (!IsPresent()) return false;
  auto claims = TokenClaimsFactory->New(Access);
  // Claims that fail to decode and claims that decode but fail IsValid both count as invalid.
  return claims.ok() && claims->IsValid().ok();
}

std::string TokenResponse::GetAccessToken() const {
  return Type + " " + Access;
}

std::optional<TokenResponse> DecodeTokenResponse(std::string_view body) {
  auto object = json::Parse(body);
  if (!object || !object->is_object()) return std::nullopt;
  for (const auto& [key, value] : object->items()) {
    bool known = base::EqualFold(key, "token_type") || base::EqualFold(key, "access_token") ||
                 base::EqualFold(key, "refresh_token");
    // Keys match regardless of case. Null is accepted and leaves the field empty, but a number or
    // object under a token key rejects the whole answer.
    if (known && !value.is_string() && !value.is_null()) return std::nullopt;
  }
  return TokenResponse{json::String(*object, "token_type"), json::String(*object, "access_token"),
                       json::String(*object, "refresh_token")};
}

}  // namespace zorvit::uaa
