#pragma once
// A SCIM client for tests of the commands above the UAA library: it keeps
// clients and users in memory, records every call and every record written,
// and answers a missing client or user as the server does (not found). A
// general request is recorded and answered as the test says, and fails the
// test when the test said nothing. Install it with
//   base::ScopedReplace<uaa::ScimFactoryInterface> scim(uaa::ScimFactory,
//                                                       std::make_unique<FakeScimFactory>());

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/json.h"
#include "uaa/scim.h"

namespace zorvit::fakes {

// What the fake SCIM client holds and was asked; shared with the test after
// the client has been handed to the command.
struct ScimRecord {
  std::map<std::string, uaa::Client> clients;  // by client ID
  std::map<std::string, uaa::User> users;      // by user name
  // Every call of a record operation: "CreateClient ID", "GetUser NAME", "DeleteUser ID", ...
  std::vector<std::string> calls;
  std::vector<uaa::Client> clientsWritten;  // created or put
  std::vector<uaa::User> usersWritten;      // created or put
  // When set, every write fails with this text.
  std::optional<std::string> writeError;

  // Every general request, as "METHOD PATH BODY", each header after it as
  // " [NAME: VALUE]".
  std::vector<std::string> requests;
  // How a general request is answered: status 200 when this is no error,
  // `requestFailureStatus` and the error otherwise. Unset, a general request
  // is one nobody expected.
  std::optional<base::Status> requestAnswer;
  int requestFailureStatus = 400;
};

class FakeScim : public uaa::Scim {
 public:
  explicit FakeScim(std::shared_ptr<ScimRecord> record) : r_(std::move(record)) {}

  base::Status CreateClient(const uaa::Client& client) override {
    r_->calls.push_back("CreateClient " + client.ID);
    r_->clientsWritten.push_back(client);
    return Write();
  }
  base::Status CreateUser(const uaa::User& user) override {
    r_->calls.push_back("CreateUser " + user.UserName);
    r_->usersWritten.push_back(user);
    return Write();
  }
  base::Status DeleteClient(const std::string& clientID) override {
    r_->calls.push_back("DeleteClient " + clientID);
    if (!r_->clients.count(clientID)) return base::Error{"Invalid status response: 404. gone"};
    return Write();
  }
  base::Status DeleteUser(const std::string& userID) override {
    r_->calls.push_back("DeleteUser " + userID);
    return Write();
  }
  base::Result<std::optional<uaa::Client>> GetClient(const std::string& clientID) override {
    r_->calls.push_back("GetClient " + clientID);
    return Stored(r_->clients, clientID);
  }
  base::Result<std::optional<std::vector<uaa::Client>>> GetClients(std::int64_t start,
                                                                   std::int64_t count) override {
    r_->calls.push_back("GetClients " + std::to_string(start) + " " + std::to_string(count));
    return std::optional(AllOf(r_->clients));
  }
  base::Result<std::optional<uaa::User>> GetUser(const std::string& userName) override {
    r_->calls.push_back("GetUser " + userName);
    return Stored(r_->users, userName);
  }
  base::Result<std::optional<std::vector<uaa::User>>> GetUsers(std::int64_t start,
                                                               std::int64_t count) override {
    r_->calls.push_back("GetUsers " + std::to_string(start) + " " + std::to_string(count));
    return std::optional(AllOf(r_->users));
  }
  base::Status PutClient(const uaa::Client& client) override {
    r_->calls.push_back("PutClient " + client.ID);
    r_->clientsWritten.push_back(client);
    return Write();
  }
  base::Status PutUser(const uaa::User& user) override {
    r_->calls.push_back("PutUser " + user.ID);
    r_->usersWritten.push_back(user);
    return Write();
  }
  uaa::ScimResponse Request(const std::string& method, const std::string& path,
                            const std::optional<json::OrderedJson>& body,
                            const std::map<std::string, std::string>& headers) override {
    std::string request = method + " " + path + " " + (body ? json::Encode(*body) : "");
    for (const auto& [name, value] : headers) request += " [" + name + ": " + value + "]";
    r_->requests.push_back(request);
    if (!r_->requestAnswer) {
      ADD_FAILURE() << "FakeScim: nobody expected the request " << request;
      return {0, "", base::Error{"unexpected"}};
    }
    return {r_->requestAnswer->ok() ? 200 : r_->requestFailureStatus, "", *r_->requestAnswer};
  }

 private:
  base::Status Write() {
    if (r_->writeError) return base::Error{*r_->writeError};
    return base::Ok();
  }
  // The record kept under `key`; none, as the server answers a missing one.
  template <typename Record>
  static std::optional<Record> Stored(const std::map<std::string, Record>& records,
                                      const std::string& key) {
    auto found = records.find(key);
    if (found == records.end()) return std::nullopt;
    return found->second;
  }
  // Every record kept, in key order.
  template <typename Record>
  static std::vector<Record> AllOf(const std::map<std::string, Record>& records) {
    std::vector<Record> all;
    for (const auto& [key, record] : records) all.push_back(record);
    return all;
  }
  std::shared_ptr<ScimRecord> r_;
};

// Hands out FakeScim clients over one shared record, remembering the target
// URL and token each was made for.
class FakeScimFactory : public uaa::ScimFactoryInterface {
 public:
  std::shared_ptr<ScimRecord> record = std::make_shared<ScimRecord>();
  std::vector<std::string> madeFor;  // "URL TOKEN_TYPE ACCESS_TOKEN"
  std::optional<std::string> error;  // when set, New fails with it

  base::Result<std::unique_ptr<uaa::Scim>> New(const uaa::Target& target,
                                               const uaa::Context& context) override {
    madeFor.push_back(target.URL() + " " + context.TokenType() + " " + context.AccessToken());
    if (error) return base::Error{*error};
    return std::unique_ptr<uaa::Scim>(std::make_unique<FakeScim>(record));
  }
};

}  // namespace zorvit::fakes
