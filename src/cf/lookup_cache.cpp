#include "cf/lookup_cache.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>

#include "base/files.h"
#include "cf/cache_entry.h"
#include "cf/user_info.h"
#include "global/global.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;

// ConfigDir/cf_lookup/H(api)/H(user) of the current target; empty without a
// valid target or a configuration directory.
fs::path UserDir() {
  const global::UserInfo& user = CurrentUserInfo();
  const std::string& configDir = global::Env().ConfigDir;
  if (!user.IsValid() || configDir.empty()) return {};
  return fs::path(configDir) / "cf_lookup" / user.GetAPIHash() / user.GetNameHash();
}

// Kind names derived from a service label typed on the command line become
// file names: one that could reach outside its directory is not cached.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

class LookupCache : public CacheInterface {
 public:
  std::string Init(const CacheType& t) override { return InitForOrg(t, ""); }

  std::string InitForOrg(const CacheType& t, const std::string& org) override {
    std::string dir = FolderForOrg(t, org);
    if (dir.empty() || !base::MakeDirs(dir).ok()) return "";
    return dir;
  }

  std::string FolderForOrg(const CacheType& t, const std::string& org) override {
    if (global::Env().NoCache || !IsPlainFileName(t.Name)) return "";
    fs::path dir = UserDir();
    if (dir.empty()) return "";
    const global::UserInfo& user = CurrentUserInfo();
    if (t.Type >= kOrgScope) dir /= org.empty() ? user.GetOrgHash() : global::Md5Hash(org);
    if (t.Type >= kSpaceScope) dir /= user.GetSpaceHash();
    if (t.Type >= kServiceInstancesScope) dir /= "service-instances";
    return dir.string();
  }

  void Invalidate(const CacheType& t) override { InvalidateForOrg(t, ""); }
  void InvalidateApps() override { Invalidate(Caches()[kAppsCache]); }

  void InvalidateForOrg(const CacheType& t, const std::string& org) override {
    std::string dir = InitForOrg(t, org);
    if (dir.empty()) return;
    std::error_code ignored;
    fs::remove(fs::path(dir) / t.Name, ignored);
  }

  void InvalidateOrgs() override { Invalidate(Caches()[kOrgsCache]); }
  void InvalidateServiceInstances() override { InvalidateType(Caches()[kServiceInstancesCache]); }
  void InvalidateSpaces() override { Invalidate(Caches()[kSpacesCache]); }
  void InvalidateStacks() override { Invalidate(Caches()[kStacksCache]); }

  void InvalidateType(const CacheType& t) override {
    std::string dir = Init(t);
    if (!dir.empty()) base::RemoveAll(dir);
  }

  void PurgeAll() override {
    const std::string& configDir = global::Env().ConfigDir;
    if (!configDir.empty()) base::RemoveAll((fs::path(configDir) / "cf_lookup").string());
  }

  void PurgeCurrent() override {
    fs::path dir = UserDir();
    if (!dir.empty()) base::RemoveAll(dir.string());
  }

  void Write(const CacheType& t, const ItemList& items) override { WriteForOrg(t, items, ""); }

  void WriteForOrg(const CacheType& t, const ItemList& items, const std::string& org) override {
    std::string dir = InitForOrg(t, org);
    // A failed write leaves the old file or none; either way the next lookup asks again.
    if (!dir.empty()) (void)WriteIn(dir, t, items);
  }

  base::Status WriteIn(const std::string& dir, const CacheType& t, const ItemList& items) override {
    // Time-outs are the user's numbers: keep them within a century so the
    // expiry stays a representable date.
    constexpr std::int64_t kCentury = 100LL * 365 * 24 * 3600;
    std::int64_t timeout = std::clamp(t.Timeout, -kCentury, kCentury);
    auto expires = std::chrono::system_clock::now() + std::chrono::seconds(timeout);
    return base::WriteWholeFile((fs::path(dir) / t.Name).string(),
                                EncodeCacheEntry(items, expires));
  }
};

std::unique_ptr<CacheInterface> NewLookupCache() {
  return std::make_unique<LookupCache>();
}

}  // namespace

base::ProcessValue<CacheInterface> Cache{&NewLookupCache};

}  // namespace zorvit::cf
