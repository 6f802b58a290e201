/*
 * Implements the SCIM client over one owned HTTP client. Each operation builds its path and body
 * and goes through Request. Request adds the stored Authorization value, sends, and turns the
 * answer into a ScimResponse. Its error holds the transport failure, a body-read failure, or for a
 * status of 400 or more the server's error_description. The getters parse the body and pass both
 * the parsed object and the raw text to the record readers. The factory makes the TLS settings and
 * the Authorization value from the target and context.
 */
#include "uaa/scim.h"

#include "base/format.h"
#include "base/strings.h"
#include "base/url_encoding.h"
#include "trace/trace.h"
#include "uaa/http.h"

namespace zorvit::uaa {
namespace {

// The whole body as JSON, or null when it is not JSON: the records are then
// read empty. Members keep their order, for the ones a record carries back
// (which go back as the body's text holds them).
json::OrderedJson ParseOrNull(const std::string& body) {
  return json::ParseOrdered(body).value_or(json::OrderedJson());
}

// `text` with the credential of the Authorization header `auth` ("bearer
// TOKEN") hidden: a server may quote the token it refused, and the message
// reaches the terminal.
std::string WithoutCredential(std::string text, std::string_view auth) {
  std::size_t space = auth.find(' ');
  std::string_view credential = space == std::string_view::npos ? auth : auth.substr(space + 1);
  // A credential shorter than trace::kShortestRemembered is not hidden; a header value without a
  // space counts whole as the credential.
  if (credential.size() < trace::kShortestRemembered) return text;
  for (std::size_t at = text.find(credential); at != std::string::npos;
       at = text.find(credential, at + trace::kHidden.size())) {
    text.replace(at, credential.size(), trace::kHidden);
  }
  return text;
}

class scim : public Scim {
 public:
  scim(std::string target, std::string auth, std::unique_ptr<HttpClient> httpClient)
      : target_(std::move(target)), auth_(std::move(auth)), httpClient_(std::move(httpClient)) {}

  base::Status CreateClient(const Client& client) override {
    return Request("POST", "/oauth/clients", BodyJson(client), {}).error;
  }

  base::Status CreateUser(const User& user) override {
    return Request("POST", "/Users", BodyJson(user), {}).error;
  }

  base::Status DeleteClient(const std::string& clientID) override {
    return Request("DELETE", "/oauth/clients/" + base::PathEscape(clientID), std::nullopt, {})
        .error;
  }

  base::Status DeleteUser(const std::string& userID) override {
    return Request("DELETE", "/Users/" + base::PathEscape(userID), std::nullopt, {}).error;
  }

  base::Result<std::optional<Client>> GetClient(const std::string& clientID) override {
    ScimResponse response =
        Request("GET", "/oauth/clients/" + base::PathEscape(clientID), std::nullopt, {});
    // 404 is checked before the error, because Request has already made it an error.
    if (response.status == 404) return std::optional<Client>();
    if (!response.error.ok()) return base::Error{response.error.error()};
    // The raw body goes along so the record can carry members back as the text held them.
    return std::optional<Client>(ClientFromJson(ParseOrNull(response.body), response.body));
  }

  base::Result<std::optional<std::vector<Client>>> GetClients(std::int64_t start,
                                                              std::int64_t count) override {
    ScimResponse response =
        Request("GET", "/oauth/clients" + PagingQuery(start, count), std::nullopt, {});
    if (!response.error.ok()) return base::Error{response.error.error()};
    // An answer without `resources` gives an empty optional, not an error.
    return ClientResourcesFromJson(ParseOrNull(response.body), response.body).Clients;
  }

  base::Result<std::optional<User>> GetUser(const std::string& userName) override {
    ScimResponse response = Request(
        "GET", "/Users?filter=" + base::QueryEscape(UserNameFilter(userName)), std::nullopt, {});
    if (response.status == 404) return std::optional<User>();
    if (!response.error.ok()) return base::Error{response.error.error()};
    auto users = UserResourcesFromJson(ParseOrNull(response.body), response.body).Users;
    // Zero matches and several matches both read as no user.
    if (!users || users->size() != 1) return std::optional<User>();
    return std::optional<User>(std::move(users->front()));
  }

  base::Result<std::optional<std::vector<User>>> GetUsers(std::int64_t start,
                                                          std::int64_t count) override {
    ScimResponse response = Request("GET", "/Users" + PagingQuery(start, count), std::nullopt, {});
    if (!response.error.ok()) return base::Error{response.error.error()};
    return UserResourcesFromJson(ParseOrNull(response.body), response.body).Users;
  }

  base::Status PutClient(const Client& client) override {
    return Request("PUT", "/oauth/clients/" + base::PathEscape(client.ID), BodyJson(client), {})
        .error;
  }

  base::Status PutUser(const User& user) override {
    // If-Match carries the version read, so the write is tied to that state of the record.
    return Request("PUT", "/Users/" + base::PathEscape(user.ID), BodyJson(user),
                   {{"If-Match", std::to_string(user.Meta.Version)}})
        .error;
  }

  ScimResponse Request(const std::string& method, const std::string& path,
                       const std::optional<json::OrderedJson>& body,
                       const std::map<std::string, std::string>& headers) override {
    // The path is appended as given, so it carries its own query.
    HttpRequest request{method, target_ + path, {}, std::nullopt};
    if (body) request.body = json::Encode(*body);
    // std::map iterates in name order, so the given headers go out sorted, before Authorization
    // and Content-Type.
    for (const auto& [name, value] : headers) {
      // The client's own Authorization and Content-Type win over given ones.
      if (base::EqualFold(name, "Authorization")) continue;
      // Content-Type is dropped only when there is a body; without one a caller's Content-Type
      // goes through.
      if (body && base::EqualFold(name, "Content-Type")) continue;
      request.headers.emplace_back(name, value);
    }
    request.headers.emplace_back("Authorization", auth_);
    if (body) request.headers.emplace_back("Content-Type", "application/json");

    auto sent = httpClient_->Do(request);
    // Status 0 marks that nothing arrived.
    if (!sent.ok()) return ScimResponse{0, "", base::Error{sent.error()}};
    ScimResponse response{sent->status, std::move(sent->body), base::Ok()};
    // A body-read failure takes precedence over the status; the partial body is still kept.
    if (sent->bodyError) {
      response.error = base::Error{*sent->bodyError};
    } else if (response.status >= 400) {
      // E.g. a 401 whose answer is {"error_description":"bad token T"}, with T the token, gives
      // "Invalid status response: 401. bad token" followed by the hidden marker. An answer that is
      // not an object gives the plain status text.
      auto answer = DecodeScimError(response.body);
      response.error =
          base::Error{answer ? base::Sprintf("Invalid status response: %d. %s", response.status,
                                             WithoutCredential(answer->Description, auth_))
                             : InvalidStatusText(response.status)};
    }
    return response;
  }

 private:
  std::string target_;
  std::string auth_;
  std::unique_ptr<HttpClient> httpClient_;
};

class scimFactory : public ScimFactoryInterface {
 public:
  base::Result<std::unique_ptr<Scim>> New(const Target& target, const Context& context) override {
    auto tls = NewTLSConfig(target.SkipSslVerify(), target.CaCertFile());
    if (!tls.ok()) return base::Error{tls.error()};
    // The Authorization value is the token type, one space, then the token; WithoutCredential
    // splits at that space.
    return std::unique_ptr<Scim>(
        std::make_unique<scim>(target.URL(), context.TokenType() + " " + context.AccessToken(),
                               NewHttpClient(std::move(*tls))));
  }
};

std::unique_ptr<ScimFactoryInterface> NewScimFactory() {
  return std::make_unique<scimFactory>();
}

}  // namespace

base::ProcessValue<ScimFactoryInterface> ScimFactory(&NewScimFactory);

std::optional<ScimError> DecodeScimError(const std::string& body) {
  auto object = json::Parse(body);
  if (!object || !object->is_object()) return std::nullopt;
  // Keys are matched case-insensitively here. A number or object under either key rejects the
  // whole answer, while null passes.
  for (const auto& [key, value] : object->items()) {
    bool known = base::EqualFold(key, "error") || base::EqualFold(key, "error_description");
    if (known && !value.is_string() && !value.is_null()) return std::nullopt;
  }
  return ScimError{json::String(*object, "error"), json::String(*object, "error_description")};
}

std::string PagingQuery(std::int64_t start, std::int64_t count) {
  std::string query;
  // A start below 1 or a count of 0 or less is left out; e.g. (0, 50) gives "?count=50" and (11,
  // 10) gives "?startIndex=11&count=10".
  if (start >= 1) query = "?startIndex=" + std::to_string(start);
  if (count > 0)
    query += (query.empty() ? "?" : "&") + std::string("count=") + std::to_string(count);
  return query;
}

std::string UserNameFilter(const std::string& userName) {
  return EqualsFilter("userName", userName);
}

std::string EqualsFilter(const std::string& attribute, const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    // Each quote and each backslash gets one backslash before it; nothing else is escaped.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return attribute + " eq " + quoted + "\"";
}

}  // namespace zorvit::uaa
