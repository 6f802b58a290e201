#include "cf/refresh_guards.h"

#include <chrono>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cf/cache_entry.h"
#include "cf/lookup.h"
#include "cf_test_env.h"
#include "fakes/fake_curl.h"
#include "fakes/fake_shell.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;
using fakes::FakeShell;
using ::testing::ElementsAre;

using SameTargetTest = testing::CfEnvironment;

TEST_F(SameTargetTest, ComparesWhatTheListBelongsTo) {
  const global::UserInfo tab = TargetedUser();
  struct Case {
    std::string changed;
    std::function<void(global::UserInfo&)> change;
    // Whether the target is still the list's, for a list of the endpoint and
    // user, of the current org, of another org, of a space, of its service
    // instances.
    bool same[5];
  } cases[] = {
      {"nothing", [](global::UserInfo&) {}, {true, true, true, true, true}},
      {"the API", [](global::UserInfo& u) { u.API = "https://api.other.com"; }, {}},
      {"the user", [](global::UserInfo& u) { u.Name = "admin"; }, {}},
      {"the org",
       [](global::UserInfo& u) {
         u.Org = "org2";
         u.OrgGUID = "org2-guid";
       },
       {true, false, true, false, false}},
      {"the space",
       [](global::UserInfo& u) {
         u.Space = "prod";
         u.SpaceGUID = "prod-guid";
       },
       {true, true, true, false, false}},
      // Renames keep GUIDs: the same org and space.
      {"the names only",
       [](global::UserInfo& u) {
         u.Org = "renamed";
         u.Space = "renamed";
       },
       {true, true, true, true, true}},
  };
  struct Kind {
    CacheScope type;
    bool currentOrg;
  } kinds[] = {{kUserScope, true},
               {kOrgScope, true},
               {kOrgScope, false},
               {kSpaceScope, true},
               {kServiceInstancesScope, true}};
  for (const Case& c : cases) {
    global::UserInfo now = tab;
    c.change(now);
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
      CacheType kind{"list", 60, kinds[i].type};
      EXPECT_EQ(SameTarget(tab, now, kind, kinds[i].currentOrg), c.same[i])
          << c.changed << ", list " << i;
    }
  }
  // No readable config: no target to confirm.
  EXPECT_FALSE(SameTarget(tab, std::nullopt, CacheType{"orgs", 60, kUserScope}, true));
}

class RefreshGuardsTest : public testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    SetCurrentUser(TargetedUser());
    WriteCfConfig(TargetedUser());
  }
};

// A page of apps naming the next page, as the Cloud Controller answers.
std::string appsPage(int number, int last) {
  std::string next = number < last ? R"({"href":"https://api.example.com/v3/apps?page=)" +
                                         std::to_string(number + 1) + R"(&per_page=1"})"
                                   : "null";
  return R"({"pagination":{"total_results":)" + std::to_string(last) + R"(,"next":)" + next +
         R"(},"resources":[{"guid":"g)" + std::to_string(number) + R"(","name":"app)" +
         std::to_string(number) + R"("}]})";
}

// A log-in elsewhere while a page is on its way: no later page is asked, and
// no program at all runs for the rest of the chain, even after a log-in back.
TEST_F(RefreshGuardsTest, EveryCallFirstConfirmsTheTarget) {
  auto fake = std::make_unique<FakeShell>();
  FakeShell& sh = *fake;
  base::ScopedReplace<shell::Shell> replaced(global::Sh, std::move(fake));
  global::UserInfo other = TargetedUser();
  other.API = "https://api.other.example.com";
  sh.SetHandler([&](const FakeShell::Call& call) -> FakeShell::Result {
    int page = call.args[1].find("page=2") != std::string::npos ? 2 : 1;
    if (page == 2) WriteCfConfig(other);
    return {appsPage(page, 3), std::nullopt};
  });

  RefreshGuards guards(TargetedUser(), Caches()[kAppsCache], true);
  EXPECT_FALSE(guards.TargetChanged());
  EXPECT_EQ(Curl->GetItems("/v3/apps?per_page=1"), std::nullopt);
  EXPECT_THAT(sh.Lines(),
              ElementsAre("cf curl /v3/apps?per_page=1", "cf curl /v3/apps?page=2&per_page=1"));
  EXPECT_TRUE(guards.TargetChanged());

  WriteCfConfig(TargetedUser());
  EXPECT_FALSE(global::Sh->Command("cf", {"curl", "/v3/stacks"})->Run().ok());
  EXPECT_EQ(sh.Lines().size(), 2u);
}

// The chain reads fresh lists where they are, but writes, removes and makes
// nothing: the refresh writes its own list itself.
TEST_F(RefreshGuardsTest, TheChainChangesNoList) {
  auto fake = std::make_unique<fakes::FakeCurl>();
  fakes::FakeCurl& curl = *fake;
  base::ScopedReplace<CurlInterface> replaced(Curl, std::move(fake));
  const std::string offering =
      "/v3/service_offerings?names=zorvit-uaa&organization_guids=org1-guid&per_page=5000";
  const std::string plans =
      "/v3/service_plans?service_offering_guids=uaa-guid&organization_guids=org1-guid&"
      "per_page=5000";
  curl.lists[offering] = testing::Resources({{"zorvit-uaa", "uaa-guid", ""}});
  curl.lists[plans] = testing::Resources({{"Free", "free-guid", ""}});
  curl.lists
      ["/v3/service_instances?space_guids=dev-guid&type=managed&service_plan_guids=free-"
       "guid&per_page=5000"] =
      std::vector<CurlResource>{testing::Resource("uaa-one", "i1", "", "free-guid")};
  // A stale services list, which a lookup outside a refresh would remove.
  fs::path services = fs::path(Cache->Init(Caches()[kServicesCache])) / "services";
  Cache->Write(Caches()[kStacksCache], {{"cflinuxfs4", "g", ""}});
  std::ofstream(services) << EncodeCacheEntry(
      {{"zorvit-uaa", "uaa-guid", ""}}, std::chrono::system_clock::now() - std::chrono::hours(1));
  std::vector<std::string> before = filesUnderConfigDir();

  {
    RefreshGuards guards(TargetedUser(), Caches()[kAppsCache], true);
    EXPECT_THAT(Lookup->ZorvitUaaInstances(), ElementsAre("uaa-one"));
    EXPECT_THAT(curl.asked, ElementsAre(offering, plans, ::testing::_));
    // A fresh list is still read.
    EXPECT_THAT(Lookup->Stacks(), ElementsAre("cflinuxfs4"));
    Cache->InvalidateStacks();
    Cache->PurgeAll();
    EXPECT_EQ(filesUnderConfigDir(), before);
    // The folder of another space is named, not made.
    global::UserInfo prod = TargetedUser();
    prod.Space = "prod";
    SetCurrentUser(prod);
    std::string folder = Cache->Init(Caches()[kAppsCache]);
    EXPECT_FALSE(folder.empty());
    EXPECT_FALSE(fs::exists(folder));
    SetCurrentUser(TargetedUser());
  }
  // Put back when the guards end.
  Cache->InvalidateStacks();
  EXPECT_EQ(filesUnderConfigDir().size(), before.size() - 1);
}

}  // namespace
}  // namespace zorvit::cf
