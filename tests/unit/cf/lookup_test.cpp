#include "cf/lookup.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cf/background_refresh.h"
#include "cf/cache_entry.h"
#include "cf/lookup_cache.h"
#include "cf_test_env.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using testing::FakeCurl;
using ::testing::IsEmpty;

const std::string kOrgs = "/v2/organizations";
const std::string kServices = "/v2/organizations/org1-guid/services";
const std::string kSpaceInstances = "/v2/spaces/dev-guid/service_instances";

class LookupTest : public testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    SetCurrentUser(TargetedUser());
    auto fake = std::make_unique<FakeCurl>();
    curl_ = fake.get();
    replace_ = std::make_unique<base::ScopedReplace<CurlInterface>>(Curl, std::move(fake));
  }
  void TearDown() override {
    replace_.reset();
    CfEnvironment::TearDown();
  }

  // The directory of `kind` for the current target (for the org named `org`).
  fs::path fileOf(const CacheType& kind, const std::string& org = "") {
    return fs::path(Cache->InitForOrg(kind, org)) / kind.Name;
  }

  void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path) << content;
  }

  // Answers of a small platform: two orgs, the zorvit-uaa service with two plans.
  void answerPlatform() {
    curl_->lists[kOrgs] = ItemList{{"org1", "org1-guid", "/v2/organizations/org1-guid"},
                                   {"org2", "org2-guid", "/v2/organizations/org2-guid"}};
    curl_->lists["/v2/organizations/org2-guid/spaces"] =
        ItemList{{"test", "test-guid", "/v2/spaces/test-guid"}};
    curl_->lists[kServices + "?q=label:zorvit-uaa"] =
        ItemList{{"zorvit-uaa", "uaa-guid", "/v2/services/uaa-guid"}};
    curl_->lists["/v2/services/uaa-guid/service_plans"] =
        ItemList{{"Free", "free-guid", "/v2/service_plans/free-guid"},
                 {"Tiered", "tiered-guid", "/v2/service_plans/tiered-guid"}};
    curl_->lists[kSpaceInstances + "?q=service_plan_guid:free-guid"] =
        ItemList{{"uaa-one", "i1", "/v2/service_instances/i1"}};
    curl_->lists[kSpaceInstances + "?q=service_plan_guid:tiered-guid"] =
        ItemList{{"uaa-two", "i2", "/v2/service_instances/i2"}};
  }

  FakeCurl* curl_ = nullptr;
  std::unique_ptr<base::ScopedReplace<CurlInterface>> replace_;
};

TEST_F(LookupTest, SimpleListsAskTheirPathOnceThenTheCache) {
  struct Case {
    std::string path;
    std::function<Names()> lookup;
  } cases[] = {
      {kOrgs, [] { return Lookup->Orgs(); }},
      {"/v2/stacks", [] { return Lookup->Stacks(); }},
      {kServices, [] { return Lookup->MarketplaceServices(); }},
      {kSpaceInstances, [] { return Lookup->ServiceInstances(); }},
      {"/v2/spaces/dev-guid/apps", [] { return Lookup->Apps(); }},
      {"/v2/organizations/org1-guid/spaces", [] { return Lookup->Spaces({}); }},
  };
  for (const auto& c : cases) {
    curl_->lists[c.path] = ItemList{{"x", "gx", "/v2/x"}, {"y", "gy", "/v2/y"}};
    curl_->asked.clear();
    EXPECT_THAT(c.lookup(), ElementsAre("x", "y")) << c.path;
    EXPECT_THAT(c.lookup(), ElementsAre("x", "y")) << c.path;
    EXPECT_THAT(curl_->asked, ElementsAre(c.path));
  }
}

TEST_F(LookupTest, FreshCacheAnswersWithoutCurl) {
  Cache->Write(Caches()[kOrgsCache], {{"cached-org", "g", "/v2/organizations/g"}});
  EXPECT_THAT(Lookup->Orgs(), ElementsAre("cached-org"));
  EXPECT_THAT(curl_->asked, IsEmpty());
}

TEST_F(LookupTest, AnEmptyListIsCachedAnAbsentOneIsNot) {
  curl_->lists["/v2/spaces/dev-guid/apps"] = ItemList{};
  EXPECT_THAT(Lookup->Apps(), IsEmpty());
  EXPECT_THAT(Lookup->Apps(), IsEmpty());
  EXPECT_EQ(curl_->asked.size(), 1u);
  EXPECT_EQ(Lookup->InCache(Caches()[kAppsCache]), ItemList{});

  curl_->lists["/v2/stacks"] = std::nullopt;
  EXPECT_EQ(Lookup->Items("/v2/stacks", Caches()[kStacksCache]), std::nullopt);
  EXPECT_THAT(Lookup->Stacks(), IsEmpty());
  EXPECT_EQ(curl_->asked.size(), 3u);
  EXPECT_FALSE(fs::exists(fileOf(Caches()[kStacksCache])));
}

TEST_F(LookupTest, StaleOrGarbageFilesAreRemovedAndRefilled) {
  testing::ScopedTimeZone zone("UTC0");
  std::string stale = EncodeCacheEntry({{"old", "g", "u"}},
                                       std::chrono::system_clock::now() - std::chrono::seconds(1));
  for (const std::string& content : {stale, std::string("garbage"), std::string("{\"Items\":")}) {
    fs::path file = fileOf(Caches()[kOrgsCache]);
    writeFile(file, content);
    EXPECT_EQ(Lookup->InCache(Caches()[kOrgsCache]), std::nullopt) << content;
    EXPECT_FALSE(fs::exists(file)) << content;

    writeFile(file, content);
    curl_->lists[kOrgs] = ItemList{{"new", "g", "u"}};
    EXPECT_THAT(Lookup->Orgs(), ElementsAre("new"));
    EXPECT_EQ(Lookup->InCache(Caches()[kOrgsCache]), (ItemList{{"new", "g", "u"}}));
  }
}

// Records the refreshes a lookup starts instead of starting them.
class RecordedRefresh : public RefreshInterface {
 public:
  bool MayAnswerStale(const CacheType& t, TimePoint) override { return t.Name != "orgs"; }
  void Start(const StaleList& list, const Refill& refill) override {
    started.push_back(list.kind.Name);
    refills.push_back(refill);
  }
  std::vector<std::string> started;
  std::vector<Refill> refills;
};

TEST_F(LookupTest, StaleListsMayBeAnsweredWhileTheirRefillRunsElsewhere) {
  auto fake = std::make_unique<RecordedRefresh>();
  RecordedRefresh& refresh = *fake;
  base::ScopedReplace<RefreshInterface> replaced(BackgroundRefresh, std::move(fake));
  auto stale = std::chrono::system_clock::now() - std::chrono::seconds(1);
  Cache->Write(Caches()[kAppsCache], {});
  writeFile(fileOf(Caches()[kAppsCache]), EncodeCacheEntry({{"old-app", "g", "u"}}, stale));
  writeFile(fileOf(Caches()[kServicesCache]),
            EncodeCacheEntry({{"zorvit-uaa", "uaa-guid", "/v2/services/uaa-guid"}}, stale));
  writeFile(fileOf(Caches()[kOrgsCache]), EncodeCacheEntry({{"old-org", "g", "u"}}, stale));
  answerPlatform();

  EXPECT_THAT(Lookup->Apps(), ElementsAre("old-app"));
  // Plans are looked up in the stale services list, which is refilled whole.
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free", "Tiered"));
  // A kind that may not be answered stale waits for the Cloud Controller.
  EXPECT_THAT(Lookup->Orgs(), ElementsAre("org1", "org2"));
  EXPECT_THAT(refresh.started, ElementsAre("apps", "services"));
  EXPECT_THAT(curl_->asked, ElementsAre("/v2/services/uaa-guid/service_plans", kOrgs));

  curl_->lists["/v2/spaces/dev-guid/apps"] = ItemList{{"new-app", "g", "u"}};
  curl_->lists[kServices] = ItemList{};
  EXPECT_EQ(refresh.refills[0].fetch(), (ItemList{{"new-app", "g", "u"}}));
  EXPECT_EQ(refresh.refills[1].fetch(), ItemList{});
  EXPECT_EQ(curl_->asked.back(), kServices);
}

TEST_F(LookupTest, ZeroOrNegativeTimeoutWritesStaleLists) {
  for (std::int64_t timeout : {0, -5}) {
    Caches()[kStacksCache].Timeout = timeout;
    curl_->lists["/v2/stacks"] = ItemList{{"cflinuxfs4", "g", "u"}};
    curl_->asked.clear();
    Lookup->Stacks();
    EXPECT_TRUE(fs::exists(fileOf(Caches()[kStacksCache])));
    Lookup->Stacks();
    EXPECT_EQ(curl_->asked.size(), 2u) << timeout;
  }
}

TEST_F(LookupTest, SpacesOfAnotherOrg) {
  answerPlatform();
  // Unknown org: no spaces call at all.
  EXPECT_THAT(Lookup->Spaces({{"-o", "nope"}}), IsEmpty());
  EXPECT_THAT(curl_->asked, ElementsAre(kOrgs));

  EXPECT_THAT(Lookup->Spaces({{"-o", "org2"}}), ElementsAre("test"));
  // Stored under H(org2), the same place as when org2 is the current org.
  EXPECT_TRUE(fs::exists(fileOf(Caches()[kSpacesCache], "org2")));
  global::UserInfo inOrg2 = TargetedUser();
  inOrg2.Org = "org2";
  SetCurrentUser(inOrg2);
  EXPECT_EQ(Lookup->InCache(Caches()[kSpacesCache]),
            (ItemList{{"test", "test-guid", "/v2/spaces/test-guid"}}));

  // An empty "-o" is as none: the current org's spaces.
  SetCurrentUser(TargetedUser());
  curl_->lists["/v2/organizations/org1-guid/spaces"] = ItemList{{"dev", "dev-guid", "u"}};
  EXPECT_THAT(Lookup->Spaces({{"-o", ""}, {"-s", "x"}}), ElementsAre("dev"));
}

TEST_F(LookupTest, PlansComeFromTheServiceFoundByLabel) {
  answerPlatform();
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free", "Tiered"));
  EXPECT_THAT(curl_->asked, ElementsAre(kServices + "?q=label:zorvit-uaa",
                                        "/v2/services/uaa-guid/service_plans"));
  // The plans are cached under their own kind; the one-service list is not cached.
  EXPECT_TRUE(fs::exists(fileOf(CacheTypeForService(kPlansCache, "zorvit-uaa"))));
  EXPECT_FALSE(fs::exists(fileOf(Caches()[kServicesCache])));

  curl_->asked.clear();
  EXPECT_EQ(Lookup->MarketplaceServicePlanItem("zorvit-uaa", "Tiered"),
            (Item{"Tiered", "tiered-guid", "/v2/service_plans/tiered-guid"}));
  EXPECT_EQ(Lookup->MarketplaceServicePlanItem("zorvit-uaa", "tiered"), std::nullopt);
  EXPECT_THAT(curl_->asked, IsEmpty());
}

TEST_F(LookupTest, PlansUseACachedServiceList) {
  answerPlatform();
  Cache->Write(Caches()[kServicesCache], {{"zorvit-asset", "asset-guid", "/v2/services/asset-guid"},
                                          {"zorvit-uaa", "uaa-guid", "/v2/services/uaa-guid"}});
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free", "Tiered"));
  EXPECT_THAT(curl_->asked, ElementsAre("/v2/services/uaa-guid/service_plans"));

  // A stale services file is removed, and the service is asked for by label.
  Cache->InvalidateForOrg(CacheTypeForService(kPlansCache, "zorvit-uaa"), "");
  Caches()[kServicesCache].Timeout = -1;
  Cache->Write(Caches()[kServicesCache], {{"zorvit-uaa", "uaa-guid", "/v2/services/uaa-guid"}});
  curl_->asked.clear();
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free", "Tiered"));
  EXPECT_THAT(curl_->asked, ElementsAre(kServices + "?q=label:zorvit-uaa",
                                        "/v2/services/uaa-guid/service_plans"));
  EXPECT_FALSE(fs::exists(fileOf(Caches()[kServicesCache])));
}

TEST_F(LookupTest, LabelsArePercentEncoded) {
  curl_->lists[kServices + "?q=label:my+svc%26x%3Dy"] = ItemList{};
  EXPECT_EQ(Lookup->MarketplaceServicePlansItems("my svc&x=y"), std::nullopt);
  curl_->lists[kSpaceInstances + "?q=name:a+b%2Fc"] = ItemList{{"a b/c", "g", "u"}};
  EXPECT_EQ(Lookup->InstanceForInstanceName("a b/c"), (Item{"a b/c", "g", "u"}));
}

TEST_F(LookupTest, InstancesOfAServiceGatherEveryPlan) {
  answerPlatform();
  curl_->lists[kSpaceInstances + "?q=service_plan_guid:tiered-guid"] = std::nullopt;
  curl_->lists["/v2/services/uaa-guid/service_plans"] =
      ItemList{{"Free", "free-guid", ""}, {"Tiered", "tiered-guid", ""}, {"Big", "big-guid", ""}};
  curl_->lists[kSpaceInstances + "?q=service_plan_guid:big-guid"] =
      ItemList{{"uaa-3", "i3", "u3"}, {"uaa-4", "i4", "u4"}};

  EXPECT_THAT(Lookup->ZorvitUaaInstances(), ElementsAre("uaa-one", "uaa-3", "uaa-4"));
  EXPECT_TRUE(fs::exists(fileOf(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"))));
  curl_->asked.clear();
  EXPECT_EQ(Lookup->ZorvitUaaInstanceItem("uaa-3"), (Item{"uaa-3", "i3", "u3"}));
  EXPECT_EQ(Lookup->ZorvitUaaInstanceItem("uaa-9"), std::nullopt);
  EXPECT_THAT(curl_->asked, IsEmpty());

  // Creating an instance invalidates the per-service lists with the general one.
  Cache->InvalidateServiceInstances();
  EXPECT_FALSE(fs::exists(fileOf(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"))));
}

TEST_F(LookupTest, NoServiceMeansNoPlansAndNoInstances) {
  curl_->lists[kServices + "?q=label:zorvit-asset"] = ItemList{};
  EXPECT_EQ(Lookup->MarketplaceServicePlansItems("zorvit-asset"), std::nullopt);
  EXPECT_THAT(Lookup->InstancesItemsForService("zorvit-asset"), IsEmpty());
  EXPECT_THAT(Lookup->ZorvitAssetInstances(), IsEmpty());
  // An empty result is not cached: asked again each time.
  EXPECT_EQ(curl_->asked.size(), 3u);
  EXPECT_THAT(filesUnderConfigDir(), IsEmpty());
}

TEST_F(LookupTest, PlatformServicesByLabel) {
  struct Case {
    std::string label;
    std::function<Names()> lookup;
  } cases[] = {
      {"zorvit-uaa", [] { return Lookup->ZorvitUaaInstances(); }},
      {"zorvit-asset", [] { return Lookup->ZorvitAssetInstances(); }},
      {"zorvit-timeseries", [] { return Lookup->ZorvitTimeseriesInstances(); }},
      {"zorvit-analytics-catalog", [] { return Lookup->ZorvitAnalyticsCatalogInstances(); }},
  };
  for (const auto& c : cases) {
    curl_->lists[kServices + "?q=label:" + c.label] = ItemList{{c.label, "s-" + c.label, "/s"}};
    curl_->lists["/s/service_plans"] = ItemList{{"p", "p-" + c.label, ""}};
    curl_->lists[kSpaceInstances + "?q=service_plan_guid:p-" + c.label] =
        ItemList{{"i-" + c.label, "g", "u"}};
    EXPECT_THAT(c.lookup(), ElementsAre("i-" + c.label));
  }
}

TEST_F(LookupTest, InstanceByNameMustBeUnique) {
  std::string path = kSpaceInstances + "?q=name:mine";
  struct Case {
    std::optional<ItemList> found;
    std::optional<Item> want;
  } cases[] = {
      {ItemList{{"mine", "g", "u"}}, Item{"mine", "g", "u"}},
      {ItemList{{"mine", "g1", "u1"}, {"mine", "g2", "u2"}}, std::nullopt},
      {ItemList{}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    curl_->lists[path] = c.found;
    EXPECT_EQ(Lookup->InstanceForInstanceName("mine"), c.want);
  }
  EXPECT_EQ(curl_->asked.size(), 4u);
  EXPECT_THAT(filesUnderConfigDir(), IsEmpty());
}

TEST_F(LookupTest, WithTheCacheOffEveryCallAsks) {
  global::Env().NoCache = true;
  answerPlatform();
  for (int i = 0; i < 2; ++i) {
    EXPECT_THAT(Lookup->Orgs(), ElementsAre("org1", "org2"));
    EXPECT_THAT(Lookup->ZorvitUaaInstances(), ElementsAre("uaa-one", "uaa-two"));
  }
  EXPECT_EQ(curl_->asked.size(), 10u);
  EXPECT_THAT(filesUnderConfigDir(), IsEmpty());
}

}  // namespace
}  // namespace zorvit::cf
