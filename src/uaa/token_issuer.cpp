/*
 * Obtains tokens from a UAA server's /oauth/token by building each grant's form fields and sending
 * them all through one private Send. Send POSTs those fields with HTTP Basic client credentials
 * and turns the reply into a TokenResponse or an error. Only PasscodeGrant passes a Reason, so
 * only its refusals quote the server's error description, with the passcode cut out. The factory
 * builds the TLS configuration first and gives the resulting HTTP client to the issuer, which owns
 * it. TokenIssuerFactory is a process-wide value made by NewTokenIssuerFactory.
 */
#include "uaa/token_issuer.h"

#include "base/base64.h"
#include "base/format.h"
#include "base/strings.h"
#include "trace/trace.h"
#include "uaa/http.h"
#include "uaa/scim.h"

namespace zorvit::uaa {
namespace {

// Holds one client's credentials and its HTTP client, and sends every grant through Send, so the
// Authorization header and the response checks are the same for all grants.
class tokenIssuer : public TokenIssuer {
 public:
  tokenIssuer(std::string target, std::string clientID, std::string clientSecret,
              std::unique_ptr<HttpClient> httpClient)
      : target_(std::move(target)),
        clientID_(std::move(clientID)),
        clientSecret_(std::move(clientSecret)),
        httpClient_(std::move(httpClient)) {}

  base::Result<TokenResponse> ClientCredentialsGrant(
      const std::vector<std::string>& scopes) override {
    // Sends no user fields; Send appends the scopes.
    return RequestToken({{"grant_type", {"client_credentials"}}}, scopes);
  }

  base::Result<TokenResponse> PasswordGrant(const std::string& username,
                                            const std::string& password,
                                            const std::vector<std::string>& scopes) override {
    return RequestToken(
        {{"grant_type", {"password"}}, {"username", {username}}, {"password", {password}}}, scopes);
  }

  base::Result<TokenResponse> PasscodeGrant(const std::string& passcode,
                                            const std::vector<std::string>& scopes) override {
    // Calls Send directly with the passcode as the Reason, so a refusal can carry the server's
    // description with the passcode hidden.
    return Send({{"grant_type", {"password"}}, {"passcode", {passcode}}}, scopes, Reason{passcode});
  }

  base::Result<TokenResponse> RefreshTokenGrant(const std::string& refreshToken) override {
    // Passes no scopes, so Send adds no scope field.
    return RequestToken({{"grant_type", {"refresh_token"}}, {"refresh_token", {refreshToken}}}, {});
  }

  base::Result<TokenResponse> RequestToken(base::Values params,
                                           const std::vector<std::string>& scopes) override {
    // Has no Reason, so a refusal here reports only the status text.
    return Send(std::move(params), scopes, std::nullopt);
  }

 private:
  // A refusal's reason is shown, without the secret the grant sent: a server
  // may quote what it refused, and the message reaches the terminal.
  struct Reason {
    // The text cut out of a quoted description.
    std::string secret;
  };

  // RequestToken; with `reason`, a refusal says the error answer's description.
  base::Result<TokenResponse> Send(base::Values params, const std::vector<std::string>& scopes,
                                   const std::optional<Reason>& reason) {
    if (!scopes.empty()) params["scope"] = scopes;  // one field per scope, never joined
    // The Basic credential is base64 of "clientID:clientSecret", and the form-encoded params are
    // the body.
    HttpRequest request{
        "POST",
        target_ + "/oauth/token",
        {{"Content-Type", "application/x-www-form-urlencoded"},
         {"Accept", "application/json"},
         {"Authorization", "Basic " + base::EncodeBase64(clientID_ + ":" + clientSecret_)}},
        base::EncodeForm(params)};
    auto response = httpClient_->Do(request);
    // A transport failure is passed on unchanged.
    if (!response.ok()) return base::Error{response.error()};
    if (response->status >= 400) {
      std::optional<ScimError> answer;
      // The error body is decoded only when there is a Reason and the body was fully read.
      // Otherwise answer stays empty, so the result is the plain status text.
      if (reason && !response->bodyError) answer = DecodeScimError(response->body);
      // An error answer without a description also falls back to the plain status text.
      if (!answer || answer->Description.empty()) {
        return base::Error{InvalidStatusText(response->status)};
      }
      std::string description = answer->Description;
      // Reason is set here, because answer is only filled when it is. A secret shorter than
      // trace::kShortestRemembered is left in place. Otherwise, splitting on it and joining with
      // kHidden replaces every occurrence: with secret "abc123", "code abc123 used" becomes "code
      // " + kHidden + " used".
      if (reason->secret.size() >= trace::kShortestRemembered) {
        description = base::Join(base::Split(description, reason->secret), trace::kHidden);
      }
      return base::Error{
          base::Sprintf("Invalid status response: %d. %s", response->status, description)};
    }
    // The content type is matched by substring, so "application/json;charset=UTF-8" passes. A 204
    // fails even with a JSON type.
    if (response->status == 204 ||
        response->Header("Content-Type").find("application/json") == std::string::npos) {
      return base::Error{"Invalid response content type."};
    }
    // A read failure is checked only after the status and type, so a refused request still reports
    // its status.
    if (response->bodyError) return base::Error{"Failed to read response body."};
    auto token = DecodeTokenResponse(response->body);
    // Fails when the body is not a JSON object or a token member is not a string. Missing members
    // still pass and stay empty.
    if (!token) return base::Error{"Invalid response content."};
    return std::move(*token);
  }

  std::string target_;
  std::string clientID_;
  std::string clientSecret_;  // never handed out
  // Owned by the issuer and used by every Send.
  std::unique_ptr<HttpClient> httpClient_;
};

class tokenIssuerFactory : public TokenIssuerFactoryInterface {
 public:
  base::Result<std::unique_ptr<TokenIssuer>> New(const std::string& target,
                                                 const std::string& clientID,
                                                 const std::string& clientSecret,
                                                 bool skipSslValidation,
                                                 const std::string& caCertFile) override {
    // The TLS setup comes first, so a CA file that cannot be read makes New fail before any issuer
    // exists.
    auto tls = NewTLSConfig(skipSslValidation, caCertFile);
    if (!tls.ok()) return base::Error{tls.error()};
    return std::unique_ptr<TokenIssuer>(std::make_unique<tokenIssuer>(
        target, clientID, clientSecret, NewHttpClient(std::move(*tls))));
  }
};

std::unique_ptr<TokenIssuerFactoryInterface> NewTokenIssuerFactory() {
  return std::make_unique<tokenIssuerFactory>();
}

}  // namespace

base::ProcessValue<TokenIssuerFactoryInterface> TokenIssuerFactory(&NewTokenIssuerFactory);

}  // namespace zorvit::uaa
