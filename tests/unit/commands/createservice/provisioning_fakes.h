#pragma once
// Fakes of the token issuer factory and the UAA instance helper, for tests of
// the provisioning steps. Each records what it was asked and fails the test on
// a call nobody expected.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/helpers/uaa.h"
#include "uaa/token_issuer.h"

namespace zorvit::commands::createservice::testing {

// Issuers that answer the client-credentials grant with `token`, or `error`.
class FakeTokenIssuerFactory : public zorvit::uaa::TokenIssuerFactoryInterface {
 public:
  struct Made {
    std::string target, clientID, clientSecret;
    bool skipSslValidation;
    std::string caCertFile;
  };
  std::vector<Made> made;
  zorvit::uaa::TokenResponse token{"bearer", "access-token", ""};
  std::optional<std::string> error;

  base::Result<std::unique_ptr<zorvit::uaa::TokenIssuer>> New(
      const std::string& target, const std::string& clientID, const std::string& clientSecret,
      bool skipSslValidation, const std::string& caCertFile) override {
    made.push_back({target, clientID, clientSecret, skipSslValidation, caCertFile});
    return std::unique_ptr<zorvit::uaa::TokenIssuer>(std::make_unique<Issuer>(*this));
  }

 private:
  class Issuer : public zorvit::uaa::TokenIssuer {
   public:
    explicit Issuer(FakeTokenIssuerFactory& factory) : factory_(factory) {}
    base::Result<zorvit::uaa::TokenResponse> ClientCredentialsGrant(
        const std::vector<std::string>& scopes) override {
      EXPECT_TRUE(scopes.empty());
      if (factory_.error) return base::Error{*factory_.error};
      return factory_.token;
    }
    base::Result<zorvit::uaa::TokenResponse> PasswordGrant(
        const std::string&, const std::string&, const std::vector<std::string>&) override {
      ADD_FAILURE() << "unexpected password grant";
      return base::Error{"unexpected"};
    }
    base::Result<zorvit::uaa::TokenResponse> RefreshTokenGrant(const std::string&) override {
      ADD_FAILURE() << "unexpected refresh token grant";
      return base::Error{"unexpected"};
    }
    base::Result<zorvit::uaa::TokenResponse> RequestToken(
        base::Values, const std::vector<std::string>&) override {
      ADD_FAILURE() << "unexpected token request";
      return base::Error{"unexpected"};
    }

   private:
    FakeTokenIssuerFactory& factory_;
  };
};

// The UAA instance helper: `instance` for any name, and `adminSecret` each
// time the admin secret is asked for (counted in `asked`).
class FakeUaaHelper : public helpers::UaaInterface {
 public:
  helpers::UaaInstance instance;
  std::string adminSecret = "admin-secret";
  int asked = 0;

  std::string AskForAdminClientSecret(const cli::Context&) override {
    ++asked;
    return adminSecret;
  }
  helpers::UaaInstance FetchInstance(const std::string&) override { return instance; }
};

}  // namespace zorvit::commands::createservice::testing
