#pragma once
// The UAA targets store: the UAA servers the user has logged in to (targets)
// and the tokens obtained from each (contexts), kept in ConfigDir/uaac.json.
// One target and one of its contexts are current; the uaa client and user
// commands and create-service act on them. The file is read once at start-up
// and written whole after every change; it holds live tokens, so it is
// owner-only and replaced by renaming, never left half-written.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/process_value.h"
#include "cf/curl.h"
#include "uaa/target.h"
#include "uaa/token_response.h"

namespace zorvit::uaac {

// A token obtained from a target, keyed in its target by user name, else client ID.
struct Context : uaa::Context {
  std::string ID;                   // jti
  std::string UserID;               // user_id
  std::string UserName;             // user_name
  std::string ClientID;             // client_id
  std::string Access;               // access_token
  std::string Refresh;              // refresh_token
  std::string Type;                 // token_type
  std::vector<std::string> Scopes;  // scope
  bool Current = false;             // current

  std::string AccessToken() const override { return Access; }
  std::string TokenType() const override { return Type; }
};

// A UAA server, identified by its URL.
struct Target : uaa::Target {
  std::string TargetURL;       // url
  std::string CfInstanceURL;   // cf_url: the zorvit-uaa instance's Cloud Controller path
  std::string CaCertFilePath;  // ca_cert
  bool SkipSsl = false;        // skip_ssl_validation
  bool Current = false;        // current
  std::map<std::string, Context> Contexts;  // contexts, by key

  std::string CaCertFile() const override { return CaCertFilePath; }
  bool SkipSslVerify() const override { return SkipSsl; }
  std::string URL() const override { return TargetURL; }
};

// What an operation on the current target works with.
struct CurrentTarget {
  Target target;
  Context context;
  cf::Item instance;  // the zorvit-uaa service instance
};

class TargetsInterface {
 public:
  virtual ~TargetsInterface() = default;

  // The current target, its current context and its service instance, ready
  // for a request: a token that has expired (or is about to) is first renewed
  // with the context's refresh token and the new tokens saved. Fails the
  // command (UI Failed) when there is no current target or context, the
  // instance cannot be fetched, or the token has expired and cannot be renewed
  // (saying when it expires and how to log in again); nothing is sent then,
  // and a renewal that brings no usable token leaves the file as it was.
  virtual CurrentTarget GetCurrent() = 0;
  // The same as stored, expired or not, for showing it; fails as GetCurrent
  // does when there is nothing current.
  virtual CurrentTarget GetCurrentAsStored() = 0;
  // Replaces the store with ConfigDir/uaac.json; an unreadable or undecodable
  // file gives an empty store, silently (and is left as it is until the next
  // change writes the store over it).
  virtual void LoadConfig() = 0;
  // Makes the target with exactly this URL and its context under `context`
  // current and saves; false (nothing saved) when either does not exist or the
  // context's token has expired (or is about to), since a new log-in is due.
  virtual bool LookupAndSetCurrent(const std::string& url, const std::string& context) = 0;
  // Prints the table of every target and context ("No UAA targets" when empty).
  virtual void PrintAll() = 0;
  // Prints the current target and context ("No UAA target set" when none); the
  // access token is shown redacted.
  virtual void PrintCurrent() = 0;
  // Stores a login: the target for `url` (made when new) becomes current with
  // these settings, and the token's context becomes its current one. Saves.
  virtual void SetCurrent(const std::string& url, const std::string& cfInstanceURL,
                          bool skipSslVerify, const std::string& caCertFile,
                          const uaa::TokenResponse& tr) = 0;
  // Makes row `id` of the listing current (none when beyond the last row) and
  // saves; does nothing for an id below 1. Rows are numbered as in PrintAll
  // (see uaac/rows.h).
  virtual void SetCurrentForID(std::int64_t id) = 0;
};

// A store with no targets, until LoadConfig.
std::unique_ptr<TargetsInterface> NewTargets();

// The one targets store of the process.
extern base::ProcessValue<TargetsInterface> Targets;

}  // namespace zorvit::uaac
