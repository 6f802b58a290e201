#pragma once
// What the token endpoint answers to a grant.

#include <optional>
#include <string>
#include <string_view>

namespace zorvit::uaa {

struct TokenResponse {
  std::string Type;     // token_type
  std::string Access;   // access_token
  std::string Refresh;  // refresh_token

  // Both an access and a refresh token (so never for the client-credentials grant).
  bool IsPresent() const;
  // Present, and the access token's claims decode and hold now.
  bool IsValid() const;
  // The value of an Authorization header: type, a space, the access token.
  std::string GetAccessToken() const;
};

// The token response in a JSON answer; nothing when the text is not one JSON
// object or a member has the wrong type. Missing members stay empty.
std::optional<TokenResponse> DecodeTokenResponse(std::string_view body);

}  // namespace zorvit::uaa
