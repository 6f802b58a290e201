// Runs one operation of the UAA client library against a server and prints
// its result, so end-to-end tests can drive the library over real TLS.
//
//   uaa_driver [--skip-ssl] [--ca FILE] [--token TYPE ACCESS] OPERATION ARGS...
//
// Operations:
//   server URL
//   client-credentials URL CLIENT_ID SECRET [SCOPE...]
//   password URL CLIENT_ID SECRET USERNAME PASSWORD [SCOPE...]
//   request-token URL CLIENT_ID SECRET [KEY=VALUE | --scope=SCOPE]...
//   claims TOKEN
//   get-client URL ID            get-clients URL START COUNT
//   create-client URL JSON       put-client URL JSON        delete-client URL ID
//   get-user URL USER_NAME       get-users URL START COUNT
//   create-user URL JSON         put-user URL JSON          delete-user URL ID
//   request URL METHOD PATH [--body=JSON] [--header=NAME:VALUE]...
//
// A result is printed on standard output (records as compact JSON, "none"
// for no record, "null" for no list, "ok" for success without a value); an
// error as "error: " and its text, with exit status 1.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "json/json.h"
#include "uaa/info.h"
#include "uaa/scim.h"
#include "uaa/token_claims.h"
#include "uaa/token_issuer.h"

namespace {

using namespace zorvit;

// Filled by Run from the words that start with "--" before the operation. With no flags the token
// type is "bearer", and the access token and CA file are empty.
struct Options {
  bool skipSsl = false;
  std::string caFile;
  std::string tokenType = "bearer";
  std::string accessToken;
};

// Keeps a reference to the Options rather than a copy, so the Options must outlive it. In RunScim
// both live in Run's frame for the whole operation.
class DriverTarget : public uaa::Target {
 public:
  DriverTarget(const Options& options, std::string url) : options_(options), url_(std::move(url)) {}
  std::string CaCertFile() const override { return options_.caFile; }
  bool SkipSslVerify() const override { return options_.skipSsl; }
  std::string URL() const override { return url_; }

 private:
  const Options& options_;
  std::string url_;
};

// Like DriverTarget, it reads the token from the referenced Options each time it is asked, so it
// must not outlive them.
class DriverContext : public uaa::Context {
 public:
  explicit DriverContext(const Options& options) : options_(options) {}
  std::string AccessToken() const override { return options_.accessToken; }
  std::string TokenType() const override { return options_.tokenType; }

 private:
  const Options& options_;
};

// The error goes to standard output, the same stream as results, so a test reads one stream either
// way; exit status 1 tells it apart from a usage error.
int Fail(const std::string& text) {
  std::cout << "error: " << text << "\n";
  return 1;
}

// Status 2 marks a bad command line, apart from an operation that ran and failed (1).
int Usage() {
  std::cerr
      << "usage: uaa_driver [--skip-ssl] [--ca FILE] [--token TYPE ACCESS] OPERATION ARGS...\n";
  return 2;
}

int Done(const base::Status& status) {
  if (!status.ok()) return Fail(status.error());
  std::cout << "ok\n";
  return 0;
}

// A record as given, its members in the order written.
json::OrderedJson ParseArgument(const std::string& text) {
  // The record keeps its members in the order they are written. Text that is not JSON ends the
  // process with status 2 instead of returning, so callers always get a value.
  auto value = json::ParseOrdered(text);
  if (!value) {
    std::cerr << "not JSON: " << text << "\n";
    std::exit(2);
  }
  return *value;
}

// Beside the three raw fields it prints what the response derives from them: whether a token is
// present and valid, and the authorization value built from type and access token.
int PrintToken(const base::Result<uaa::TokenResponse>& token) {
  if (!token.ok()) return Fail(token.error());
  json::OrderedJson out;
  out["token_type"] = token->Type;
  out["access_token"] = token->Access;
  out["refresh_token"] = token->Refresh;
  out["present"] = token->IsPresent();
  out["valid"] = token->IsValid();
  out["authorization"] = token->GetAccessToken();
  std::cout << json::Encode(out) << "\n";
  return 0;
}

// No server is contacted. A token that cannot be decoded is an error (status 1), but decoded
// claims that fail validation still print, with "valid" holding the reason instead of "ok".
int PrintClaims(const std::string& token) {
  auto claims = uaa::TokenClaimsFactory->New(token);
  if (!claims.ok()) return Fail(claims.error());
  json::OrderedJson out;
  out["jti"] = claims->ID;
  out["sub"] = claims->Subject;
  out["scope"] = claims->Scopes;
  out["client_id"] = claims->ClientID;
  out["grant_type"] = claims->GrantType;
  out["user_id"] = claims->UserID;
  out["origin"] = claims->Origin;
  out["user_name"] = claims->UserName;
  out["email"] = claims->Email;
  out["auth_time"] = claims->AuthTime;
  out["iat"] = claims->IssuedAt;
  out["exp"] = claims->ExpiresAt;
  out["iss"] = claims->Issuer;
  out["zid"] = claims->ZoneID;
  out["aud"] = claims->Audience;
  out["nbf"] = claims->NotBefore;
  auto valid = claims->IsValid();
  out["valid"] = valid.ok() ? "ok" : valid.error();
  std::cout << json::Encode(out) << "\n";
  return 0;
}

// Three outcomes: a failed call goes through Fail, an absent record prints "none", and a present
// one prints as compact JSON.
template <class Record>
int PrintRecord(const base::Result<std::optional<Record>>& record) {
  if (!record.ok()) return Fail(record.error());
  std::cout << (*record ? json::Encode(uaa::ToJson(**record)) : std::string("none")) << "\n";
  return 0;
}

// An absent list prints "null", while a present but empty one prints "[]", so tests can tell the
// two apart.
template <class Record>
int PrintList(const base::Result<std::optional<std::vector<Record>>>& list) {
  if (!list.ok()) return Fail(list.error());
  if (!*list) {
    std::cout << "null\n";
    return 0;
  }
  json::OrderedJson out = json::OrderedJson::array();
  for (const Record& record : **list) out.push_back(uaa::ToJson(record));
  std::cout << json::Encode(out) << "\n";
  return 0;
}

int RunScim(const Options& options, const std::string& operation, const std::string& url,
            const std::vector<std::string>& args) {
  DriverTarget target(options, url);
  DriverContext context(options);
  auto made = uaa::ScimFactory->New(target, context);
  if (!made.ok()) return Fail(made.error());
  uaa::Scim& scim = **made;
  // Demands exactly `count` words after the URL; any other number ends the process with the usage
  // status 2.
  auto need = [&](std::size_t count) {
    if (args.size() != count) std::exit(Usage());
  };
  // The comma operator runs need first, so args[0] is only read once the count has been checked.
  if (operation == "get-client") return need(1), PrintRecord(scim.GetClient(args[0]));
  if (operation == "get-clients") {
    need(2);
    // START and COUNT are read as integers from the first and second words.
    return PrintList(scim.GetClients(std::stoll(args[0]), std::stoll(args[1])));
  }
  if (operation == "create-client") {
    return need(1), Done(scim.CreateClient(uaa::ClientFromJson(ParseArgument(args[0]))));
  }
  if (operation == "put-client") {
    return need(1), Done(scim.PutClient(uaa::ClientFromJson(ParseArgument(args[0]))));
  }
  if (operation == "delete-client") return need(1), Done(scim.DeleteClient(args[0]));
  if (operation == "get-user") return need(1), PrintRecord(scim.GetUser(args[0]));
  if (operation == "get-users") {
    need(2);
    return PrintList(scim.GetUsers(std::stoll(args[0]), std::stoll(args[1])));
  }
  if (operation == "create-user") {
    return need(1), Done(scim.CreateUser(uaa::UserFromJson(ParseArgument(args[0]))));
  }
  if (operation == "put-user") {
    return need(1), Done(scim.PutUser(uaa::UserFromJson(ParseArgument(args[0]))));
  }
  if (operation == "delete-user") return need(1), Done(scim.DeleteUser(args[0]));
  if (operation == "request") {
    // args[0] is the method and args[1] the path. Each further word must be a --body= or --header=
    // option, or the whole command is a usage error.
    if (args.size() < 2) return Usage();
    std::optional<json::OrderedJson> body;
    std::map<std::string, std::string> headers;
    for (std::size_t i = 2; i < args.size(); ++i) {
      // A prefix test: rfind from position 0 can only match at the start. When --body= is given
      // more than once, the last one wins.
      if (args[i].rfind("--body=", 0) == 0) {
        body = json::OrderedJson::parse(args[i].substr(7));
      } else if (args[i].rfind("--header=", 0) == 0) {
        std::string header = args[i].substr(9);
        auto colon = header.find(':');
        // The text is split at the first colon, so "X-A:b:c" sets X-A to "b:c". Without a colon,
        // npos+1 wraps to 0, so the name and value are both the whole text. A repeated name keeps
        // its last value.
        headers[header.substr(0, colon)] = header.substr(colon + 1);
      } else {
        return Usage();
      }
    }
    uaa::ScimResponse response = scim.Request(args[0], args[1], body, headers);
    // Status and body are printed before the error is checked, so a failing request still shows
    // what the server answered.
    std::cout << "status: " << response.status << "\nbody: " << response.body << "\n";
    if (!response.error.ok()) return Fail(response.error.error());
    return 0;
  }
  return Usage();
}

int Run(std::vector<std::string> args) {
  Options options;
  std::size_t next = 0;
  // Flags are read only ahead of the operation. The first word without a "--" prefix ends them,
  // and an unknown flag, or one missing its values, is a usage error.
  while (next < args.size() && args[next].rfind("--", 0) == 0) {
    if (args[next] == "--skip-ssl") {
      options.skipSsl = true;
      next += 1;
    } else if (args[next] == "--ca" && next + 1 < args.size()) {
      options.caFile = args[next + 1];
      next += 2;
    } else if (args[next] == "--token" && next + 2 < args.size()) {
      options.tokenType = args[next + 1];
      options.accessToken = args[next + 2];
      next += 3;
    } else {
      return Usage();
    }
  }
  // There must be an operation and one more word after it: the URL, or the token for claims.
  if (args.size() < next + 2) return Usage();
  std::string operation = args[next];
  // claims takes a token in place of a URL, so it is handled before the URL is read.
  if (operation == "claims") return PrintClaims(args[next + 1]);
  std::string url = args[next + 1];
  // `rest` is every word after the URL; for the grants, rest[0] is the client id and rest[1] the
  // secret.
  std::vector<std::string> rest(args.begin() + static_cast<long>(next) + 2, args.end());

  if (operation == "server") {
    auto client = uaa::InfoClientFactory->New(url, options.skipSsl, options.caFile);
    if (!client.ok()) return Fail(client.error());
    return Done((*client)->Server());
  }
  if (operation == "client-credentials" || operation == "password" ||
      operation == "request-token") {
    if (rest.size() < 2) return Usage();
    auto issuer =
        uaa::TokenIssuerFactory->New(url, rest[0], rest[1], options.skipSsl, options.caFile);
    if (!issuer.ok()) return Fail(issuer.error());
    if (operation == "client-credentials") {
      // Every word after the secret is a scope.
      return PrintToken((*issuer)->ClientCredentialsGrant({rest.begin() + 2, rest.end()}));
    }
    if (operation == "password") {
      if (rest.size() < 4) return Usage();
      // rest[2] and rest[3] are the username and password; the words after them are scopes.
      return PrintToken((*issuer)->PasswordGrant(rest[2], rest[3], {rest.begin() + 4, rest.end()}));
    }
    // Each KEY=VALUE is split at its first '=', so "a=b=c" adds "b=c" under "a", and a repeated
    // key collects every value. A word with no '=' is a usage error.
    base::Values params;
    std::vector<std::string> scopes;
    for (std::size_t i = 2; i < rest.size(); ++i) {
      if (rest[i].rfind("--scope=", 0) == 0) {
        scopes.push_back(rest[i].substr(8));
      } else {
        auto equals = rest[i].find('=');
        if (equals == std::string::npos) return Usage();
        params[rest[i].substr(0, equals)].push_back(rest[i].substr(equals + 1));
      }
    }
    return PrintToken((*issuer)->RequestToken(params, scopes));
  }
  // Every other operation goes to RunScim, which answers an unknown name with the usage status.
  return RunScim(options, operation, url, rest);
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program name, is left out, so Run sees only the flags and operation words.
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
