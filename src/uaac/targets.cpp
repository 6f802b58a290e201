#include "uaac/targets.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "base/files.h"
#include "global/global.h"
#include "uaa/token_claims.h"
#include "uaac/current.h"
#include "uaac/expiry.h"
#include "uaac/instance.h"
#include "uaac/renewal.h"
#include "uaac/rows.h"
#include "uaac/targets_file.h"
#include "uaac/targets_printer.h"

namespace zorvit::uaac {
namespace {

// ConfigDir/uaac.json, or empty without a configuration directory.
std::string ConfigPath() {
  const std::string& configDir = global::Env().ConfigDir;
  if (configDir.empty()) return "";
  return (std::filesystem::path(configDir) / "uaac.json").string();
}

class targets : public TargetsInterface {
 public:
  CurrentTarget GetCurrent() override {
    CurrentTarget current = GetCurrentAsStored();
    std::optional<std::int64_t> expiresAt = ExpiresAt(current.context.Access);
    std::int64_t now = Now();
    if (!HasExpired(expiresAt, now)) return current;
    std::string renewalError;
    if (!current.context.Refresh.empty()) {
      base::Result<uaa::TokenResponse> renewed = Renew(current.target, current.context, now);
      if (renewed) {
        current.context = StoreRenewal(*renewed);
        return current;
      }
      renewalError = renewed.error();
    }
    global::UI->Failed("%s", ExpiredLogInText(current.instance.Name, current.context, *expiresAt,
                                              now, renewalError));
  }

  CurrentTarget GetCurrentAsStored() override {
    const Target* target = FindCurrentTarget(list_);
    if (target == nullptr) {
      global::UI->Failed("No UAA target set. Login to a UAA using the '%s uaa login' command",
                         global::kName);
    }
    const Context* context = FindCurrentContext(*target);
    if (context == nullptr) {
      global::UI->Failed("No UAA context set. Login to a UAA using the '%s uaa login' command",
                         global::kName);
    }
    std::optional<cf::Item> instance = FetchInstance(*target);
    if (!instance) global::UI->Failed("Failed to fetch target UAA's info");
    return {*target, *context, std::move(*instance)};
  }

  void LoadConfig() override {
    list_.clear();
    std::string path = ConfigPath();
    if (path.empty()) return;
    std::optional<std::string> text = base::ReadWholeFile(path);
    if (!text) return;
    // A file that does not decode is not used; the next change writes a new one.
    list_ = DecodeTargets(*text).value_or(std::vector<Target>{});
  }

  bool LookupAndSetCurrent(const std::string& url, const std::string& context) override {
    Target* target = ClearCurrentAndFind(url);
    if (target == nullptr) return false;
    target->Current = true;
    for (auto& [key, each] : target->Contexts) each.Current = false;
    auto found = target->Contexts.find(context);
    if (found == target->Contexts.end()) return false;
    if (HasExpired(ExpiresAt(found->second.Access), Now())) return false;
    found->second.Current = true;
    Save();
    return true;
  }

  void PrintAll() override { PrintTargets(list_); }

  void PrintCurrent() override { PrintCurrentTarget(list_); }

  void SetCurrent(const std::string& url, const std::string& cfInstanceURL, bool skipSslVerify,
                  const std::string& caCertFile, const uaa::TokenResponse& tr) override {
    Target* target = ClearCurrentAndFind(url);
    if (target == nullptr) {
      target = &list_.emplace_back();
      target->TargetURL = url;
    }
    target->CfInstanceURL = cfInstanceURL;
    target->SkipSsl = skipSslVerify;
    target->CaCertFilePath = caCertFile;
    target->Current = true;
    StoreContext(*target, tr);
    Save();
  }

  void SetCurrentForID(std::int64_t id) override {
    if (id < 1) return;
    for (Target& target : list_) {
      target.Current = false;
      for (auto& [key, context] : target.Contexts) context.Current = false;
    }
    ForEachRow(list_, [id](std::int64_t row, Target& target, Context* context) {
      if (row != id) return;
      target.Current = true;
      if (context != nullptr) context->Current = true;
    });
    Save();
  }

 private:
  // Clears the current flag of every target; the target with exactly this URL, or null.
  Target* ClearCurrentAndFind(const std::string& url) {
    Target* found = nullptr;
    for (Target& target : list_) {
      target.Current = false;
      if (found == nullptr && target.TargetURL == url) found = &target;
    }
    return found;
  }

  // Puts the renewed tokens in the current context, as a log-in would, and
  // saves. A server that sends no new refresh token leaves the old one in use.
  Context StoreRenewal(const uaa::TokenResponse& tr) {
    // GetCurrent found both a moment ago.
    Context* context = FindCurrentContext(*FindCurrentTarget(list_));
    if (auto claims = uaa::TokenClaimsFactory->New(tr.Access)) PutClaims(*context, *claims);
    context->Access = tr.Access;
    if (!tr.Refresh.empty()) context->Refresh = tr.Refresh;
    context->Type = tr.Type;
    Save();
    return *context;
  }

  // What a context keeps of its token's claims.
  static void PutClaims(Context& context, const uaa::TokenClaims& claims) {
    context.ID = claims.ID;
    context.UserID = claims.UserID;
    context.UserName = claims.UserName;
    context.ClientID = claims.ClientID;
    context.Scopes = claims.Scopes;
  }

  // Makes the token's context the target's current one, keyed by the token's
  // user name, else its client ID. A token that does not decode leaves the
  // contexts as they are.
  static void StoreContext(Target& target, const uaa::TokenResponse& tr) {
    auto claims = uaa::TokenClaimsFactory->New(tr.Access);
    if (!claims) return;
    for (auto& [key, context] : target.Contexts) context.Current = false;
    const std::string& key = claims->UserName.empty() ? claims->ClientID : claims->UserName;
    if (key.empty()) return;
    Context& context = target.Contexts[key];
    PutClaims(context, *claims);
    context.Access = tr.Access;
    context.Refresh = tr.Refresh;
    context.Type = tr.Type;
    context.Current = true;
  }

  // Writes the whole list to uaac.json. The file holds live tokens: it is
  // written owner-only and renamed into place, so an interrupted write leaves
  // the previous file whole. A failure is not reported; the list in memory
  // still serves the rest of the command.
  void Save() const {
    std::string path = ConfigPath();
    if (path.empty()) return;
    (void)base::WriteWholeFile(path, EncodeTargets(list_));
  }

  std::vector<Target> list_;
};

}  // namespace

std::unique_ptr<TargetsInterface> NewTargets() {
  return std::make_unique<targets>();
}

base::ProcessValue<TargetsInterface> Targets{&NewTargets};

}  // namespace zorvit::uaac
