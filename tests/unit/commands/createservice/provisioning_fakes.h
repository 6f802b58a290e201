#pragma once
// Fakes of the services the provisioning steps talk to: the UAA targets store,
// the SCIM client and token issuer factories, and the UAA instance helper.
// Each records what it was asked and fails the test on a call nobody expected.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "commands/helpers/uaa.h"
#include "global/global.h"
#include "uaa/scim.h"
#include "uaa/token_issuer.h"
#include "uaac/targets.h"

namespace zorvit::commands::createservice::testing {

// The clients a fake UAA server holds and the writes it received.
struct ScimServer {
  std::map<std::string, uaa::Client> clients;
  std::vector<std::string> reads;  // client IDs asked for
  std::vector<uaa::Client> created;
  std::vector<uaa::Client> put;
  // Answers every request when set.
  std::optional<std::string> error;
};

class FakeScim : public uaa::Scim {
 public:
  explicit FakeScim(std::shared_ptr<ScimServer> server) : server_(std::move(server)) {}

  base::Status CreateClient(const uaa::Client& client) override {
    if (server_->error) return base::Error{*server_->error};
    server_->created.push_back(client);
    return std::nullopt;
  }
  base::Result<std::optional<uaa::Client>> GetClient(const std::string& clientID) override {
    server_->reads.push_back(clientID);
    if (server_->error) return base::Error{*server_->error};
    auto found = server_->clients.find(clientID);
    if (found == server_->clients.end()) return std::optional<uaa::Client>();
    return std::optional<uaa::Client>(found->second);
  }
  base::Status PutClient(const uaa::Client& client) override {
    if (server_->error) return base::Error{*server_->error};
    server_->put.push_back(client);
    return std::nullopt;
  }

  base::Status CreateUser(const uaa::User&) override { return unexpected("CreateUser"); }
  base::Status DeleteClient(const std::string&) override { return unexpected("DeleteClient"); }
  base::Status DeleteUser(const std::string&) override { return unexpected("DeleteUser"); }
  base::Result<std::optional<std::vector<uaa::Client>>> GetClients(std::int64_t,
                                                                   std::int64_t) override {
    return *unexpected("GetClients");
  }
  base::Result<std::optional<uaa::User>> GetUser(const std::string&) override {
    return *unexpected("GetUser");
  }
  base::Result<std::optional<std::vector<uaa::User>>> GetUsers(std::int64_t,
                                                               std::int64_t) override {
    return *unexpected("GetUsers");
  }
  base::Status PutUser(const uaa::User&) override { return unexpected("PutUser"); }
  uaa::ScimResponse Request(const std::string&, const std::string&,
                            const std::optional<json::OrderedJson>&,
                            const std::map<std::string, std::string>&) override {
    return {0, "", unexpected("Request")};
  }

 private:
  static base::Status unexpected(const char* operation) {
    ADD_FAILURE() << "unexpected SCIM call " << operation;
    return base::Error{"unexpected"};
  }
  std::shared_ptr<ScimServer> server_;
};

class FakeScimFactory : public uaa::ScimFactoryInterface {
 public:
  explicit FakeScimFactory(std::shared_ptr<ScimServer> server) : server_(std::move(server)) {}
  // The URL and token of every client made.
  std::vector<std::pair<std::string, std::string>> made;

  base::Result<std::unique_ptr<uaa::Scim>> New(const uaa::Target& target,
                                               const uaa::Context& context) override {
    made.emplace_back(target.URL(), context.AccessToken());
    return std::unique_ptr<uaa::Scim>(std::make_unique<FakeScim>(server_));
  }

 private:
  std::shared_ptr<ScimServer> server_;
};

// Issuers that answer the client-credentials grant with `token`, or `error`.
class FakeTokenIssuerFactory : public uaa::TokenIssuerFactoryInterface {
 public:
  struct Made {
    std::string target, clientID, clientSecret;
    bool skipSslValidation;
    std::string caCertFile;
  };
  std::vector<Made> made;
  uaa::TokenResponse token{"bearer", "access-token", ""};
  std::optional<std::string> error;

  base::Result<std::unique_ptr<uaa::TokenIssuer>> New(const std::string& target,
                                                      const std::string& clientID,
                                                      const std::string& clientSecret,
                                                      bool skipSslValidation,
                                                      const std::string& caCertFile) override {
    made.push_back({target, clientID, clientSecret, skipSslValidation, caCertFile});
    return std::unique_ptr<uaa::TokenIssuer>(std::make_unique<Issuer>(*this));
  }

 private:
  class Issuer : public uaa::TokenIssuer {
   public:
    explicit Issuer(FakeTokenIssuerFactory& factory) : factory_(factory) {}
    base::Result<uaa::TokenResponse> ClientCredentialsGrant(
        const std::vector<std::string>& scopes) override {
      EXPECT_TRUE(scopes.empty());
      if (factory_.error) return base::Error{*factory_.error};
      return factory_.token;
    }
    base::Result<uaa::TokenResponse> PasswordGrant(const std::string&, const std::string&,
                                                   const std::vector<std::string>&) override {
      ADD_FAILURE() << "unexpected password grant";
      return base::Error{"unexpected"};
    }
    base::Result<uaa::TokenResponse> RequestToken(uaa::Values,
                                                  const std::vector<std::string>&) override {
      ADD_FAILURE() << "unexpected token request";
      return base::Error{"unexpected"};
    }

   private:
    FakeTokenIssuerFactory& factory_;
  };
};

// A targets store in memory: `stored` holds the (URL, context key) pairs it
// knows, `current` what GetCurrent gives (none fails as the real store does).
// Every call is recorded as a line in `calls`.
class FakeTargets : public uaac::TargetsInterface {
 public:
  std::set<std::pair<std::string, std::string>> stored;
  std::optional<uaac::CurrentTarget> current;
  std::vector<std::string> calls;

  uaac::CurrentTarget GetCurrent() override {
    calls.push_back("GetCurrent");
    if (!current) global::UI->Failed("No UAA target set");
    return *current;
  }
  void LoadConfig() override { calls.push_back("LoadConfig"); }
  bool LookupAndSetCurrent(const std::string& url, const std::string& context) override {
    calls.push_back(base::Sprintf("LookupAndSetCurrent %s %s", url, context));
    return stored.count({url, context}) > 0;
  }
  void PrintAll() override { calls.push_back("PrintAll"); }
  void PrintCurrent() override { calls.push_back("PrintCurrent"); }
  void SetCurrent(const std::string& url, const std::string& cfInstanceURL, bool skipSslVerify,
                  const std::string& caCertFile, const uaa::TokenResponse& tr) override {
    calls.push_back(base::Sprintf("SetCurrent %s %s %v %s %s", url, cfInstanceURL, skipSslVerify,
                                  caCertFile, tr.Access));
  }
  void SetCurrentForID(std::int64_t id) override {
    calls.push_back(base::Sprintf("SetCurrentForID %d", id));
  }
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
