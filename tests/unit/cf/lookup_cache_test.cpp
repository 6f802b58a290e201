/*
 * Tests where and how the lookup cache stores its lists. Each kind written through Cache becomes a
 * file under ConfigDir/cf_lookup, in a directory named by the Md5Hash of the API endpoint and then
 * of the user name. Org-scoped kinds add the org's hash, and space-scoped kinds add the space's
 * hash too. The fixture targets a user in SetUp, and most tests compare the sorted relative
 * listing from filesUnderConfigDir against paths built with under(). Other tests check the file's
 * JSON and permissions, invalidation and purge scope, the conditions that turn caching off,
 * refused kind names, extreme timeouts and a tree that cannot be created.
 */
#include "cf/lookup_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cf/cache_entry.h"
#include "cf_test_env.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
// A failed stat gives -1, which never equals an expected mode.
int mode(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Each item is Name, GUID and URL in that order, matching the JSON written in
// FileContentAndPermissions.
const ItemList kItems = {{"a", "g-a", "/v2/x/g-a"}, {"b", "g-b", "/v2/x/g-b"}};

class LookupCacheTest : public testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    // The expected paths take their org and space hashes from org() and space(), whose defaults
    // are "org1" and "dev", so this user must be targeted at that org and space.
    user_ = TargetedUser();
    SetCurrentUser(user_);
  }

  // H(api)/H(user)/rest, relative to ConfigDir/cf_lookup, as filesUnderConfigDir lists it.
  std::string under(const std::string& rest) const {
    return "cf_lookup/" + global::Md5Hash(user_.API) + "/" + global::Md5Hash(user_.Name) +
           (rest.empty() ? "" : "/" + rest);
  }
  std::string org(const std::string& name = "org1") const { return global::Md5Hash(name); }
  std::string space(const std::string& name = "dev") const { return global::Md5Hash(name); }

  global::UserInfo user_;
};

TEST_F(LookupCacheTest, EachKindHasItsPlace) {
  // Every kind in Caches is written, then two service-labelled variants, then spaces for a second
  // org, which together give the ten files in want.
  for (const CacheType& kind : Caches()) Cache->Write(kind, kItems);
  Cache->Write(CacheTypeForService(kPlansCache, "zorvit-uaa"), kItems);
  Cache->Write(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"), kItems);
  Cache->WriteForOrg(Caches()[kSpacesCache], kItems, "org2");

  std::string o = org(), s = space();
  std::vector<std::string> want = {
      under(o + "/" + s + "/apps"),
      under(o + "/" + s + "/service-instances/service-instances"),
      under(o + "/" + s + "/service-instances/service-instances-zorvit-uaa"),
      under(o + "/plans"),
      under(o + "/plans-zorvit-uaa"),
      under(o + "/services"),
      under(o + "/spaces"),
      under("orgs"),
      under("stacks"),
      under(org("org2") + "/spaces"),
  };
  // The listing is compared in sorted order; set_difference in InvalidationsRemoveTheirListsOnly
  // relies on the same order.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(filesUnderConfigDir(), want);
}

TEST_F(LookupCacheTest, FileContentAndPermissions) {
  // UTC keeps the written Expires ending in "Z", which the suffix check below expects.
  testing::ScopedTimeZone zone("UTC0");
  auto before = std::chrono::system_clock::now();
  Cache->Write(Caches()[kOrgsCache], kItems);
  auto after = std::chrono::system_clock::now();

  fs::path file = configDir() / under("orgs");
  std::string content = readFile(file);
  std::string prefix = R"({"Items":[{"Name":"a","GUID":"g-a","URL":"/v2/x/g-a"},)"
                       R"({"Name":"b","GUID":"g-b","URL":"/v2/x/g-b"}],"Expires":")";
  ASSERT_EQ(content.substr(0, prefix.size()), prefix);
  EXPECT_EQ(content.substr(content.size() - 3), "Z\"}");
  auto entry = DecodeCacheEntry(content);
  ASSERT_TRUE(entry.has_value());
  // 2592000 s is 30 days, the orgs lifetime. Expires must lie between before + 30 days and after +
  // 30 days.
  auto lifetime = std::chrono::seconds(2592000);
  EXPECT_GE(entry->Expires, before + lifetime);
  EXPECT_LE(entry->Expires, after + lifetime);

  EXPECT_EQ(mode(file), 0600);
  // Every directory from the file's parent up to, but not including, configDir must be 0700.
  for (fs::path dir = file.parent_path(); dir != configDir(); dir = dir.parent_path()) {
    EXPECT_EQ(mode(dir), 0700) << dir;
  }
}

TEST_F(LookupCacheTest, WriteReplacesTheWholeFile) {
  Cache->Write(Caches()[kAppsCache], kItems);
  // The second write holds a single item; the decoded entry shows it replaced the first list
  // rather than adding to it.
  Cache->Write(Caches()[kAppsCache], {{"only", "g", "u"}});
  auto entry = DecodeCacheEntry(readFile(configDir() / under(org() + "/" + space() + "/apps")));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->Items, (ItemList{{"only", "g", "u"}}));
  // No temporary file is left beside it.
  EXPECT_EQ(filesUnderConfigDir().size(), 1u);
}

TEST_F(LookupCacheTest, UsersAndEndpointsAreKeptApart) {
  Cache->Write(Caches()[kOrgsCache], kItems);
  global::UserInfo other = user_;
  other.Name = "someone@example.com";
  SetCurrentUser(other);
  Cache->Write(Caches()[kOrgsCache], kItems);
  // Changing only the endpoint also gives a new directory, so the three writes give three files.
  other.API = "https://api.other.example.com";
  SetCurrentUser(other);
  Cache->Write(Caches()[kOrgsCache], kItems);

  EXPECT_TRUE(fs::exists(userDir(user_) / "orgs"));
  EXPECT_TRUE(fs::exists(userDir(other) / "orgs"));
  // With the endpoint back to the original, the second write (other name, original endpoint) is
  // still found apart from the first.
  other.API = user_.API;
  EXPECT_TRUE(fs::exists(userDir(other) / "orgs"));
  EXPECT_EQ(filesUnderConfigDir().size(), 3u);
}

TEST_F(LookupCacheTest, OffWithoutAFullTarget) {
  struct Case {
    const char* name;
    global::UserInfo user;
    bool noCache;
    std::string configDir;
  };
  global::UserInfo noSpace = TargetedUser();
  noSpace.Space = noSpace.SpaceGUID = noSpace.SpaceURL = "";
  global::UserInfo noUser = TargetedUser();
  noUser.Name = "";
  std::string configDir = global::Env().ConfigDir;
  // Each case lacks one thing a full target or setting needs. Init must return "" and no cf_lookup
  // directory may appear.
  Case cases[] = {
      {"org but no space", noSpace, false, configDir},
      {"no user name", noUser, false, configDir},
      {"no target at all", global::UserInfo{}, false, configDir},
      {"ZORVIT_NO_CACHE", TargetedUser(), true, configDir},
      {"no configuration directory", TargetedUser(), false, ""},
  };
  for (const auto& c : cases) {
    SetCurrentUser(c.user);
    global::Env().NoCache = c.noCache;
    global::Env().ConfigDir = c.configDir;
    for (const CacheType& kind : Caches()) {
      EXPECT_EQ(Cache->Init(kind), "") << c.name;
      Cache->Write(kind, kItems);
      Cache->Invalidate(kind);
    }
    Cache->InvalidateServiceInstances();
    // ConfigDir is put back after each case, so the existence check and the later tests use the
    // real directory.
    global::Env().ConfigDir = configDir;
    EXPECT_FALSE(fs::exists(configDir + "/cf_lookup")) << c.name;
  }
}

TEST_F(LookupCacheTest, InvalidationsRemoveTheirListsOnly) {
  auto writeAll = [&] {
    for (const CacheType& kind : Caches()) Cache->Write(kind, kItems);
    Cache->Write(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"), kItems);
  };
  std::string o = org(), s = space();
  struct Case {
    const char* name;
    std::function<void()> invalidate;
    std::vector<std::string> removed;
  } cases[] = {
      {"orgs", [] { Cache->InvalidateOrgs(); }, {under("orgs")}},
      {"spaces", [] { Cache->InvalidateSpaces(); }, {under(o + "/spaces")}},
      {"stacks", [] { Cache->InvalidateStacks(); }, {under("stacks")}},
      {"apps", [] { Cache->InvalidateApps(); }, {under(o + "/" + s + "/apps")}},
      {"service instances",
       [] { Cache->InvalidateServiceInstances(); },
       {under(o + "/" + s + "/service-instances/service-instances"),
        under(o + "/" + s + "/service-instances/service-instances-zorvit-uaa")}},
      {"one kind", [] { Cache->Invalidate(Caches()[kPlansCache]); }, {under(o + "/plans")}},
  };
  // Each case starts from a full set of files. The removed files are the sorted set difference of
  // the two listings, and the size check shows that nothing was added.
  for (const auto& c : cases) {
    writeAll();
    std::vector<std::string> before = filesUnderConfigDir();
    c.invalidate();
    std::vector<std::string> after = filesUnderConfigDir();
    std::vector<std::string> removed;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(removed));
    EXPECT_EQ(removed, c.removed) << c.name;
    EXPECT_EQ(after.size() + removed.size(), before.size()) << c.name;
  }
}

TEST_F(LookupCacheTest, InvalidateAppsKeepsOtherSpaces) {
  Cache->Write(Caches()[kAppsCache], kItems);
  global::UserInfo prod = user_;
  prod.Space = "prod";
  SetCurrentUser(prod);
  // After this write the target is prod, so InvalidateApps removes prod's apps and leaves dev's
  // file alone.
  Cache->Write(Caches()[kAppsCache], kItems);
  Cache->InvalidateApps();
  EXPECT_THAT(filesUnderConfigDir(), ElementsAre(under(org() + "/" + space("dev") + "/apps")));
}

TEST_F(LookupCacheTest, InvalidateForAnotherOrg) {
  // The current org's spaces file and org2's both exist, and only org2's is removed.
  Cache->WriteForOrg(Caches()[kSpacesCache], kItems, "org2");
  Cache->Write(Caches()[kSpacesCache], kItems);
  Cache->InvalidateForOrg(Caches()[kSpacesCache], "org2");
  EXPECT_THAT(filesUnderConfigDir(), ElementsAre(under(org() + "/spaces")));
}

TEST_F(LookupCacheTest, PurgesIgnoreNoCache) {
  Cache->Write(Caches()[kOrgsCache], kItems);
  global::UserInfo other = user_;
  other.Name = "other";
  SetCurrentUser(other);
  Cache->Write(Caches()[kOrgsCache], kItems);
  SetCurrentUser(user_);
  // With NoCache on, Init and Write do nothing, but the purges below still delete files.
  global::Env().NoCache = true;

  // PurgeCurrent removes the whole directory of the targeted user and leaves the other user's
  // file.
  Cache->PurgeCurrent();
  EXPECT_FALSE(fs::exists(userDir(user_)));
  EXPECT_THAT(filesUnderConfigDir(), ElementsAre(::testing::HasSubstr(global::Md5Hash("other"))));

  // PurgeAll needs no target.
  SetCurrentUser(global::UserInfo{});
  // Without a target PurgeCurrent removes nothing. PurgeAll then removes cf_lookup itself but
  // keeps the configuration directory.
  Cache->PurgeCurrent();
  EXPECT_EQ(filesUnderConfigDir().size(), 1u);
  Cache->PurgeAll();
  EXPECT_FALSE(fs::exists(configDir() / "cf_lookup"));
  EXPECT_TRUE(fs::exists(configDir()));
}

TEST_F(LookupCacheTest, KindsThatAreNotFileNamesAreNotCached) {
  // These labels hold a path separator, parent references or a NUL byte. They must not reach the
  // file system, and Init returns "" for them.
  for (const std::string& label :
       {std::string("../../../escape"), std::string("a/b"), std::string("x\0y", 3)}) {
    CacheType kind = CacheTypeForService(kPlansCache, label);
    EXPECT_EQ(Cache->Init(kind), "") << label;
    Cache->Write(kind, kItems);
    Cache->Invalidate(kind);
  }
  for (const char* name : {"", ".", ".."}) {
    EXPECT_EQ(Cache->Init(CacheType{name, 60, kUserScope}), "") << name;
  }
  EXPECT_FALSE(fs::exists(configDir() / "cf_lookup"));
  // "a..b" holds dots but is not the name ".." itself, so Init gives a non-empty result, unlike
  // the refused names.
  EXPECT_NE(Cache->Init(CacheTypeForService(kPlansCache, "a..b")), "");
}

TEST_F(LookupCacheTest, HugeTimeoutsStayWithinACentury) {
  testing::ScopedTimeZone zone("UTC0");
  struct Case {
    std::int64_t timeout;
    bool fresh;
  } cases[] = {{INT64_MAX, true}, {INT64_MIN, false}};
  for (const auto& c : cases) {
    CacheType kind = Caches()[kOrgsCache];
    kind.Timeout = c.timeout;
    Cache->Write(kind, kItems);
    auto entry = DecodeCacheEntry(readFile(configDir() / under("orgs")));
    ASSERT_TRUE(entry.has_value()) << c.timeout;
    EXPECT_EQ(entry->Expires > std::chrono::system_clock::now(), c.fresh) << c.timeout;
    auto distance = entry->Expires - std::chrono::system_clock::now();
    // 24 * 366 * 100 hours is 36600 days, a century counted with a leap day in every year.
    EXPECT_LE(std::chrono::abs(distance), std::chrono::hours(24 * 366 * 100)) << c.timeout;
  }
}

TEST_F(LookupCacheTest, UnwritableTreeActsAsEmpty) {
  // A file where the cache directory should be: nothing can be made, nothing is reported.
  std::ofstream(configDir() / "cf_lookup") << "in the way";
  EXPECT_EQ(Cache->Init(Caches()[kOrgsCache]), "");
  Cache->Write(Caches()[kOrgsCache], kItems);
  Cache->InvalidateOrgs();
  // The blocking file is still the only entry, so nothing was written around it.
  EXPECT_THAT(filesUnderConfigDir(), ElementsAre("cf_lookup"));
}

}  // namespace
}  // namespace zorvit::cf
