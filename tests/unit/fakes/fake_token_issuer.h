#pragma once
// A token issuer factory for tests of the layers above the UAA library: it
// records every issuer made in `made` and every grant asked in `grants`, and
// answers every grant with `answer`. A raw token request fails the test. Tests
// that check the order of calls across several fakes get each record as a line
// through `onEvent` too. Install it with
//   base::ScopedReplace<uaa::TokenIssuerFactoryInterface> issuers(
//       uaa::TokenIssuerFactory, std::make_unique<FakeTokenIssuerFactory>());

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/strings.h"
#include "uaa/token_issuer.h"

namespace zorvit::fakes {

class FakeTokenIssuerFactory : public uaa::TokenIssuerFactoryInterface {
 public:
  struct Made {
    std::string target, clientID, clientSecret;
    bool skipSslValidation;
    std::string caCertFile;
  };
  std::vector<Made> made;
  // "client credentials grant [SCOPE|...]", "password grant USER PASSWORD [SCOPE|...]",
  // "passcode grant PASSCODE [SCOPE|...]" or "refresh token grant TOKEN".
  std::vector<std::string> grants;
  // When set, New fails with this text (as for an unreadable CA file).
  std::optional<std::string> newError;
  base::Result<uaa::TokenResponse> answer = uaa::TokenResponse{"bearer", "access-token", ""};
  // Called with "issuer TARGET CLIENT secret=SECRET skip=BOOL ca=FILE" for each
  // issuer made and with each grant's line.
  std::function<void(const std::string&)> onEvent = [](const std::string&) {};

  base::Result<std::unique_ptr<uaa::TokenIssuer>> New(const std::string& target,
                                                      const std::string& clientID,
                                                      const std::string& clientSecret,
                                                      bool skipSslValidation,
                                                      const std::string& caCertFile) override {
    made.push_back({target, clientID, clientSecret, skipSslValidation, caCertFile});
    onEvent(base::Sprintf("issuer %s %s secret=%s skip=%v ca=%s", target, clientID, clientSecret,
                          skipSslValidation, caCertFile));
    if (newError) return base::Error{*newError};
    return std::unique_ptr<uaa::TokenIssuer>(std::make_unique<Issuer>(*this));
  }

 private:
  class Issuer : public uaa::TokenIssuer {
   public:
    explicit Issuer(FakeTokenIssuerFactory& factory) : factory_(factory) {}
    base::Result<uaa::TokenResponse> ClientCredentialsGrant(
        const std::vector<std::string>& scopes) override {
      return factory_.grant("client credentials grant [" + base::Join(scopes, "|") + "]");
    }
    base::Result<uaa::TokenResponse> PasswordGrant(
        const std::string& username, const std::string& password,
        const std::vector<std::string>& scopes) override {
      return factory_.grant("password grant " + username + " " + password + " [" +
                            base::Join(scopes, "|") + "]");
    }
    base::Result<uaa::TokenResponse> PasscodeGrant(
        const std::string& passcode, const std::vector<std::string>& scopes) override {
      return factory_.grant("passcode grant " + passcode + " [" + base::Join(scopes, "|") + "]");
    }
    base::Result<uaa::TokenResponse> RefreshTokenGrant(const std::string& refreshToken) override {
      return factory_.grant("refresh token grant " + refreshToken);
    }
    base::Result<uaa::TokenResponse> RequestToken(base::Values,
                                                  const std::vector<std::string>&) override {
      ADD_FAILURE() << "unexpected token request";
      return base::Error{"unexpected"};
    }

   private:
    FakeTokenIssuerFactory& factory_;
  };

  base::Result<uaa::TokenResponse> grant(const std::string& line) {
    grants.push_back(line);
    onEvent(line);
    return answer;
  }
};

}  // namespace zorvit::fakes
