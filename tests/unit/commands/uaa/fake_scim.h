#pragma once
// A SCIM client for tests of the uaa client and user commands: it keeps
// clients and users in memory, records every call and every record written,
// and answers a missing client or user as the server does (not found).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uaa/scim.h"

namespace zorvit::commands::uaa::fakes {

// What the fake SCIM client holds and was asked; shared with the test after
// the client has been handed to the command.
struct ScimRecord {
  std::map<std::string, zorvit::uaa::Client> clients;  // by client ID
  std::map<std::string, zorvit::uaa::User> users;      // by user name
  // Every call: "CreateClient ID", "GetUser NAME", "DeleteUser ID", ...
  std::vector<std::string> calls;
  std::vector<zorvit::uaa::Client> clientsWritten;  // created or put
  std::vector<zorvit::uaa::User> usersWritten;      // created or put
  // When set, every write fails with this text.
  std::optional<std::string> writeError;
};

class FakeScim : public zorvit::uaa::Scim {
 public:
  explicit FakeScim(std::shared_ptr<ScimRecord> record) : r_(std::move(record)) {}

  base::Status CreateClient(const zorvit::uaa::Client& client) override {
    r_->calls.push_back("CreateClient " + client.ID);
    r_->clientsWritten.push_back(client);
    return write();
  }
  base::Status CreateUser(const zorvit::uaa::User& user) override {
    r_->calls.push_back("CreateUser " + user.UserName);
    r_->usersWritten.push_back(user);
    return write();
  }
  base::Status DeleteClient(const std::string& clientID) override {
    r_->calls.push_back("DeleteClient " + clientID);
    if (!r_->clients.count(clientID)) return base::Error{"Invalid status response: 404. gone"};
    return write();
  }
  base::Status DeleteUser(const std::string& userID) override {
    r_->calls.push_back("DeleteUser " + userID);
    return write();
  }
  base::Result<std::optional<zorvit::uaa::Client>> GetClient(const std::string& clientID) override {
    r_->calls.push_back("GetClient " + clientID);
    auto found = r_->clients.find(clientID);
    if (found == r_->clients.end()) return std::optional<zorvit::uaa::Client>();
    return std::optional<zorvit::uaa::Client>(found->second);
  }
  base::Result<std::optional<std::vector<zorvit::uaa::Client>>> GetClients(
      std::int64_t start, std::int64_t count) override {
    r_->calls.push_back("GetClients " + std::to_string(start) + " " + std::to_string(count));
    std::vector<zorvit::uaa::Client> all;
    for (const auto& [id, client] : r_->clients) all.push_back(client);
    return std::optional(all);
  }
  base::Result<std::optional<zorvit::uaa::User>> GetUser(const std::string& userName) override {
    r_->calls.push_back("GetUser " + userName);
    auto found = r_->users.find(userName);
    if (found == r_->users.end()) return std::optional<zorvit::uaa::User>();
    return std::optional<zorvit::uaa::User>(found->second);
  }
  base::Result<std::optional<std::vector<zorvit::uaa::User>>> GetUsers(
      std::int64_t start, std::int64_t count) override {
    r_->calls.push_back("GetUsers " + std::to_string(start) + " " + std::to_string(count));
    std::vector<zorvit::uaa::User> all;
    for (const auto& [name, user] : r_->users) all.push_back(user);
    return std::optional(all);
  }
  base::Status PutClient(const zorvit::uaa::Client& client) override {
    r_->calls.push_back("PutClient " + client.ID);
    r_->clientsWritten.push_back(client);
    return write();
  }
  base::Status PutUser(const zorvit::uaa::User& user) override {
    r_->calls.push_back("PutUser " + user.ID);
    r_->usersWritten.push_back(user);
    return write();
  }
  zorvit::uaa::ScimResponse Request(const std::string& method, const std::string& path,
                                    const std::optional<json::OrderedJson>&,
                                    const std::map<std::string, std::string>&) override {
    ADD_FAILURE() << "unexpected Request " << method << " " << path;
    return {};
  }

 private:
  base::Status write() {
    if (r_->writeError) return base::Error{*r_->writeError};
    return base::Ok();
  }
  std::shared_ptr<ScimRecord> r_;
};

// Hands out FakeScim clients over one shared record, remembering the target
// URL and token each was made for.
class FakeScimFactory : public zorvit::uaa::ScimFactoryInterface {
 public:
  std::shared_ptr<ScimRecord> record = std::make_shared<ScimRecord>();
  std::vector<std::string> madeFor;  // "URL TOKEN_TYPE ACCESS_TOKEN"
  std::optional<std::string> error;  // when set, New fails with it

  base::Result<std::unique_ptr<zorvit::uaa::Scim>> New(
      const zorvit::uaa::Target& target, const zorvit::uaa::Context& context) override {
    madeFor.push_back(target.URL() + " " + context.TokenType() + " " + context.AccessToken());
    if (error) return base::Error{*error};
    return std::unique_ptr<zorvit::uaa::Scim>(std::make_unique<FakeScim>(record));
  }
};

}  // namespace zorvit::commands::uaa::fakes
