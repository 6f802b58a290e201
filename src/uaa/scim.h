#pragma once
// Manages a UAA server's OAuth client registrations (/oauth/clients) and user
// accounts (/Users) with a token already obtained.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/process_value.h"
#include "base/result.h"
#include "json/json.h"
#include "uaa/client.h"
#include "uaa/target.h"
#include "uaa/user.h"

namespace zorvit::uaa {

// What a SCIM request gives: the status (0 when nothing arrived), what was read
// of the body, and the error.
struct ScimResponse {
  int status = 0;
  std::string body;
  base::Status error;
};

// The server's error answer: `error` and `error_description`.
struct ScimError {
  std::string Error;
  std::string Description;
};

// The errors are the transport's own, "Invalid status response: %d. %s" with
// the server's error_description, or "Invalid status response: %d" when the
// error answer is not a JSON object.
class Scim {
 public:
  virtual ~Scim() = default;
  // POST /oauth/clients.
  virtual base::Status CreateClient(const Client& client) = 0;
  // POST /Users.
  virtual base::Status CreateUser(const User& user) = 0;
  // DELETE /oauth/clients/ID.
  virtual base::Status DeleteClient(const std::string& clientID) = 0;
  // DELETE /Users/ID (the user's `id`).
  virtual base::Status DeleteUser(const std::string& userID) = 0;
  // The client, or none when the server answers 404.
  virtual base::Result<std::optional<Client>> GetClient(const std::string& clientID) = 0;
  // One page of clients (`start` from 1, 0 for the server's default; `count`
  // 0 for the server's default); no list when the answer has no `resources`.
  virtual base::Result<std::optional<std::vector<Client>>> GetClients(std::int64_t start,
                                                                      std::int64_t count) = 0;
  // The one user with that user name, or none (404, or not exactly one match).
  virtual base::Result<std::optional<User>> GetUser(const std::string& userName) = 0;
  // One page of users, as GetClients.
  virtual base::Result<std::optional<std::vector<User>>> GetUsers(std::int64_t start,
                                                                  std::int64_t count) = 0;
  // PUT /oauth/clients/ID of the client's `client_id`.
  virtual base::Status PutClient(const Client& client) = 0;
  // PUT /Users/ID of the user's `id`, with If-Match set to its meta.version.
  virtual base::Status PutUser(const User& user) = 0;
  // The general request: `path` (with its query) after the base URL, the body
  // as compact JSON, the given headers, then Authorization (and Content-Type
  // when there is a body). A status of 400 or more is an error.
  virtual ScimResponse Request(const std::string& method, const std::string& path,
                               const std::optional<json::OrderedJson>& body,
                               const std::map<std::string, std::string>& headers) = 0;
};

class ScimFactoryInterface {
 public:
  virtual ~ScimFactoryInterface() = default;
  // A client for `target` sending `context`'s token; sends nothing. Fails when
  // the CA file cannot be read (verification on and a file given).
  virtual base::Result<std::unique_ptr<Scim>> New(const Target& target, const Context& context) = 0;
};

extern base::ProcessValue<ScimFactoryInterface> ScimFactory;

// The error answer in `body`; nothing when it is not one JSON object or a
// member has the wrong type.
std::optional<ScimError> DecodeScimError(const std::string& body);

// The paging query: "", "?startIndex=S", "?count=C" or "?startIndex=S&count=C".
std::string PagingQuery(std::int64_t start, std::int64_t count);

// The SCIM filter that matches `userName` exactly: userName eq "NAME", with
// '"' and '\' in the name escaped by a backslash.
std::string UserNameFilter(const std::string& userName);

// The SCIM filter `attribute eq "VALUE"`, escaped as UserNameFilter's.
std::string EqualsFilter(const std::string& attribute, const std::string& value);

}  // namespace zorvit::uaa
