#pragma once
// Obtains access tokens from a UAA server's token endpoint by the
// client-credentials or the password grant, the latter also with a one-time
// passcode in place of a user's name and password.

#include <memory>
#include <string>
#include <vector>

#include "base/process_value.h"
#include "base/result.h"
#include "base/url_encoding.h"
#include "uaa/token_response.h"

namespace zorvit::uaa {

// Errors of a token request besides the transport's own: "Invalid status
// response: %d", "Invalid response content type.", "Failed to read response
// body." and "Invalid response content.".
class TokenIssuer {
 public:
  virtual ~TokenIssuer() = default;
  // Sends `grant_type` "client_credentials" (and the scopes).
  virtual base::Result<TokenResponse> ClientCredentialsGrant(
      const std::vector<std::string>& scopes) = 0;
  // Sends `grant_type` "password" with the user's name and password (and the scopes).
  virtual base::Result<TokenResponse> PasswordGrant(const std::string& username,
                                                    const std::string& password,
                                                    const std::vector<std::string>& scopes) = 0;
  // Sends `grant_type` "password" with the one-time `passcode` a logged-in
  // browser got from the server, and no user name or password (and the
  // scopes). A refusal says the server's reason when its answer gives one
  // ("Invalid status response: 401. Invalid passcode"): a used, expired or
  // mistyped code and a client the server turns away look alike otherwise.
  virtual base::Result<TokenResponse> PasscodeGrant(const std::string& passcode,
                                                    const std::vector<std::string>& scopes) = 0;
  // Sends `grant_type` "refresh_token" with the refresh token of an earlier grant.
  virtual base::Result<TokenResponse> RefreshTokenGrant(const std::string& refreshToken) = 0;
  // POSTs `params` to "/oauth/token", with one `scope` field per scope when
  // there are any, authorised with the client's identifier and secret.
  virtual base::Result<TokenResponse> RequestToken(base::Values params,
                                                   const std::vector<std::string>& scopes) = 0;
};

class TokenIssuerFactoryInterface {
 public:
  virtual ~TokenIssuerFactoryInterface() = default;
  // An issuer for the server at `target`; sends nothing. Fails when the CA file
  // cannot be read (verification on and a file given).
  virtual base::Result<std::unique_ptr<TokenIssuer>> New(const std::string& target,
                                                         const std::string& clientID,
                                                         const std::string& clientSecret,
                                                         bool skipSslValidation,
                                                         const std::string& caCertFile) = 0;
};

extern base::ProcessValue<TokenIssuerFactoryInterface> TokenIssuerFactory;

}  // namespace zorvit::uaa
