#include "cf/lookup.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/strings.h"
#include "cf/background_refresh.h"
#include "cf/cache_entry.h"
#include "cf/lookup_cache.h"
#include "cf_test_env.h"
#include "fakes/fake_curl.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;

using fakes::FakeCurl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kOrgs = "/v3/organizations?per_page=5000";
const std::string kServices = "/v3/service_offerings?organization_guids=org1-guid&per_page=5000";
const std::string kUaaOffering =
    "/v3/service_offerings?names=zorvit-uaa&organization_guids=org1-guid&per_page=5000";
const std::string kUaaPlans =
    "/v3/service_plans?service_offering_guids=uaa-guid&organization_guids=org1-guid&per_page=5000";
const std::string kSpaceInstances = "/v3/service_instances?space_guids=dev-guid&type=managed";
const std::string kApps = "/v3/apps?space_guids=dev-guid&per_page=5000";
const std::string kStacks = "/v3/stacks?per_page=5000";

// The current space's managed instances of the plans `guids` ("a,b").
std::string instancesOfPlans(const std::string& guids) {
  return kSpaceInstances + "&service_plan_guids=" + guids + "&per_page=5000";
}

// The current space's managed instances named `escapedName`.
std::string instancesNamed(const std::string& escapedName) {
  return kSpaceInstances + "&names=" + escapedName + "&per_page=5000";
}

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

  void answer(const std::string& path, std::optional<ItemList> items) {
    curl_->lists[path] = items ? std::optional(testing::Resources(*items)) : std::nullopt;
  }

  // Answers of a small platform: two orgs, the zorvit-uaa service with two
  // plans and an instance of each, the Cloud Controller giving the instance
  // of the second plan first.
  void answerPlatform() {
    answer(kOrgs, ItemList{{"org1", "org1-guid", "/v3/organizations/org1-guid"},
                           {"org2", "org2-guid", "/v3/organizations/org2-guid"}});
    answer("/v3/spaces?organization_guids=org2-guid&per_page=5000",
           ItemList{{"test", "test-guid", "/v3/spaces/test-guid"}});
    answer(kUaaOffering, ItemList{{"zorvit-uaa", "uaa-guid", "/v3/service_offerings/uaa-guid"}});
    answer(kUaaPlans, ItemList{{"Free", "free-guid", "/v3/service_plans/free-guid"},
                               {"Tiered", "tiered-guid", "/v3/service_plans/tiered-guid"}});
    curl_->lists[instancesOfPlans("free-guid,tiered-guid")] = std::vector<CurlResource>{
        testing::Resource("uaa-two", "i2", "/v3/service_instances/i2", "tiered-guid"),
        testing::Resource("uaa-one", "i1", "/v3/service_instances/i1", "free-guid")};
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
      {kStacks, [] { return Lookup->Stacks(); }},
      {kServices, [] { return Lookup->MarketplaceServices(); }},
      {kSpaceInstances + "&per_page=5000", [] { return Lookup->ServiceInstances(); }},
      {kApps, [] { return Lookup->Apps(); }},
      {"/v3/spaces?organization_guids=org1-guid&per_page=5000", [] { return Lookup->Spaces({}); }},
  };
  for (const auto& c : cases) {
    answer(c.path, ItemList{{"x", "gx", "/v3/x/gx"}, {"y", "gy", "/v3/x/gy"}});
    curl_->asked.clear();
    EXPECT_THAT(c.lookup(), ElementsAre("x", "y")) << c.path;
    EXPECT_THAT(c.lookup(), ElementsAre("x", "y")) << c.path;
    EXPECT_THAT(curl_->asked, ElementsAre(c.path));
  }
}

TEST_F(LookupTest, FreshCacheAnswersWithoutCurl) {
  Cache->Write(Caches()[kOrgsCache], {{"cached-org", "g", "/v3/organizations/g"}});
  EXPECT_THAT(Lookup->Orgs(), ElementsAre("cached-org"));
  EXPECT_THAT(curl_->asked, IsEmpty());
}

TEST_F(LookupTest, AnEmptyListIsCachedAnAbsentOneIsNot) {
  answer(kApps, ItemList{});
  EXPECT_THAT(Lookup->Apps(), IsEmpty());
  EXPECT_THAT(Lookup->Apps(), IsEmpty());
  EXPECT_EQ(curl_->asked.size(), 1u);
  EXPECT_EQ(Lookup->InCache(Caches()[kAppsCache]), ItemList{});

  answer(kStacks, std::nullopt);
  EXPECT_EQ(Lookup->Items(kStacks, Caches()[kStacksCache]), std::nullopt);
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
    answer(kOrgs, ItemList{{"new", "g", "u"}});
    EXPECT_THAT(Lookup->Orgs(), ElementsAre("new"));
    EXPECT_EQ(Lookup->InCache(Caches()[kOrgsCache]), (ItemList{{"new", "g", "u"}}));
  }
}

// Records the refreshes a lookup starts instead of starting them. With
// `answer` off it acts as a refresh itself does: no list is answered stale.
class RecordedRefresh : public RefreshInterface {
 public:
  bool MayAnswerStale(const CacheType& t, TimePoint) override { return answer && t.Name != "orgs"; }
  void Start(const StaleList& list, const Refill& refill) override {
    started.push_back(list.kind.Name);
    refills.push_back(refill);
  }
  bool answer = true;
  std::vector<std::string> started;
  std::vector<Refill> refills;
};

// What a refill finds, in words: "failed", "no list", or the names in brackets.
std::string found(const Refill& refill) {
  Refilled refilled = refill.fetch();
  if (!refilled) return "failed";
  if (!*refilled) return "no list";
  std::vector<std::string> names;
  for (const Item& item : **refilled) names.push_back(item.Name);
  return "[" + base::Join(names, ",") + "]";
}

TEST_F(LookupTest, StaleListsMayBeAnsweredWhileTheirRefillRunsElsewhere) {
  auto fake = std::make_unique<RecordedRefresh>();
  RecordedRefresh& refresh = *fake;
  base::ScopedReplace<RefreshInterface> replaced(BackgroundRefresh, std::move(fake));
  auto stale = std::chrono::system_clock::now() - std::chrono::seconds(1);
  Cache->Write(Caches()[kAppsCache], {});
  writeFile(fileOf(Caches()[kAppsCache]), EncodeCacheEntry({{"old-app", "g", "u"}}, stale));
  writeFile(
      fileOf(Caches()[kServicesCache]),
      EncodeCacheEntry({{"zorvit-uaa", "uaa-guid", "/v3/service_offerings/uaa-guid"}}, stale));
  writeFile(fileOf(Caches()[kOrgsCache]), EncodeCacheEntry({{"old-org", "g", "u"}}, stale));
  answerPlatform();

  EXPECT_THAT(Lookup->Apps(), ElementsAre("old-app"));
  // Plans are looked up in the stale services list, which is refilled whole.
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free", "Tiered"));
  // A kind that may not be answered stale waits for the Cloud Controller.
  EXPECT_THAT(Lookup->Orgs(), ElementsAre("org1", "org2"));
  EXPECT_THAT(refresh.started, ElementsAre("apps", "services"));
  EXPECT_THAT(curl_->asked, ElementsAre(kUaaPlans, kOrgs));

  answer(kApps, ItemList{{"new-app", "g", "u"}});
  answer(kServices, ItemList{});
  EXPECT_EQ(found(refresh.refills[0]), "[new-app]");
  EXPECT_EQ(found(refresh.refills[1]), "[]");
  EXPECT_EQ(curl_->asked.back(), kServices);
  answer(kApps, std::nullopt);
  EXPECT_EQ(found(refresh.refills[0]), "failed");
}

// The refills of a service's plans and instances tell a call that failed
// (the stale list stays) from a service or instances that are not there (the
// stale list goes, as a lookup would keep none).
TEST_F(LookupTest, RefillsOfAServiceTellAFailedCallFromNoneFound) {
  auto fake = std::make_unique<RecordedRefresh>();
  RecordedRefresh& refresh = *fake;
  base::ScopedReplace<RefreshInterface> replaced(BackgroundRefresh, std::move(fake));
  auto stale = std::chrono::system_clock::now() - std::chrono::seconds(1);
  writeFile(fileOf(CacheTypeForService(kPlansCache, "zorvit-uaa")),
            EncodeCacheEntry({{"Old", "old-guid", ""}}, stale));
  writeFile(fileOf(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa")),
            EncodeCacheEntry({{"old-uaa", "old-i", ""}}, stale));
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Old"));
  EXPECT_THAT(Lookup->ZorvitUaaInstances(), ElementsAre("old-uaa"));
  ASSERT_THAT(refresh.started, ElementsAre("plans-zorvit-uaa", "service-instances-zorvit-uaa"));
  refresh.answer = false;

  using Resources = std::optional<std::vector<CurlResource>>;
  const ItemList uaa{{"zorvit-uaa", "uaa-guid", ""}};
  const ItemList freePlan{{"Free", "free-guid", ""}};
  const Resources one(
      std::vector<CurlResource>{testing::Resource("uaa-one", "i1", "", "free-guid")});
  const Resources none(std::vector<CurlResource>{});
  struct Case {
    std::string name;
    std::optional<ItemList> offerings, plans;
    Resources instances;
    std::string plansFound, instancesFound;
  } cases[] = {
      {"the offering call failed", std::nullopt, freePlan, one, "failed", "failed"},
      {"no such service", ItemList{}, freePlan, one, "no list", "no list"},
      {"the plans call failed", uaa, std::nullopt, one, "failed", "failed"},
      {"a service without plans", uaa, ItemList{}, one, "[]", "no list"},
      {"the instances call failed", uaa, freePlan, std::nullopt, "[Free]", "failed"},
      {"no instances", uaa, freePlan, none, "[Free]", "no list"},
      {"instances", uaa, freePlan, one, "[Free]", "[uaa-one]"},
  };
  for (const Case& c : cases) {
    Cache->PurgeAll();
    answer(kUaaOffering, c.offerings);
    answer(kUaaPlans, c.plans);
    curl_->lists[instancesOfPlans("free-guid")] = c.instances;
    EXPECT_EQ(found(refresh.refills[0]), c.plansFound) << c.name;
    EXPECT_EQ(found(refresh.refills[1]), c.instancesFound) << c.name;
  }
}

TEST_F(LookupTest, ZeroOrNegativeTimeoutWritesStaleLists) {
  for (std::int64_t timeout : {0, -5}) {
    Caches()[kStacksCache].Timeout = timeout;
    answer(kStacks, ItemList{{"cflinuxfs4", "g", "u"}});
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
  EXPECT_EQ(curl_->asked.back(), "/v3/spaces?organization_guids=org2-guid&per_page=5000");
  // Stored under H(org2), the same place as when org2 is the current org.
  EXPECT_TRUE(fs::exists(fileOf(Caches()[kSpacesCache], "org2")));
  global::UserInfo inOrg2 = TargetedUser();
  inOrg2.Org = "org2";
  SetCurrentUser(inOrg2);
  EXPECT_EQ(Lookup->InCache(Caches()[kSpacesCache]),
            (ItemList{{"test", "test-guid", "/v3/spaces/test-guid"}}));

  // An empty "-o" is as none: the current org's spaces.
  SetCurrentUser(TargetedUser());
  answer("/v3/spaces?organization_guids=org1-guid&per_page=5000",
         ItemList{{"dev", "dev-guid", "u"}});
  EXPECT_THAT(Lookup->Spaces({{"-o", ""}, {"-s", "x"}}), ElementsAre("dev"));
}

// Lists written by an earlier version hold v2 paths as URLs: the org's spaces
// are still asked for by its GUID, and no v2 path is ever requested.
TEST_F(LookupTest, SpacesOfAnOrgFromAnOlderCachedList) {
  Cache->Write(Caches()[kOrgsCache], {{"org2", "org2-guid", "/v2/organizations/org2-guid"}});
  answer("/v3/spaces?organization_guids=org2-guid&per_page=5000",
         ItemList{{"test", "test-guid", "/v3/spaces/test-guid"}});
  EXPECT_THAT(Lookup->Spaces({{"-o", "org2"}}), ElementsAre("test"));
  EXPECT_THAT(curl_->asked, ElementsAre("/v3/spaces?organization_guids=org2-guid&per_page=5000"));
}

TEST_F(LookupTest, PlansComeFromTheServiceFoundByName) {
  answerPlatform();
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free", "Tiered"));
  EXPECT_THAT(curl_->asked, ElementsAre(kUaaOffering, kUaaPlans));
  // The plans are cached under their own kind; the one-service list is not cached.
  EXPECT_TRUE(fs::exists(fileOf(CacheTypeForService(kPlansCache, "zorvit-uaa"))));
  EXPECT_FALSE(fs::exists(fileOf(Caches()[kServicesCache])));

  curl_->asked.clear();
  EXPECT_EQ(Lookup->MarketplaceServicePlanItem("zorvit-uaa", "Tiered"),
            (Item{"Tiered", "tiered-guid", "/v3/service_plans/tiered-guid"}));
  EXPECT_EQ(Lookup->MarketplaceServicePlanItem("zorvit-uaa", "tiered"), std::nullopt);
  EXPECT_THAT(curl_->asked, IsEmpty());
}

// The names filter matches without regard to case on some databases: only
// the offering of exactly that name counts.
TEST_F(LookupTest, PlansOfTheOfferingOfExactlyThatName) {
  answer(kUaaOffering, ItemList{{"Zorvit-UAA", "other-guid", ""}});
  EXPECT_EQ(Lookup->MarketplaceServicePlansItems("zorvit-uaa"), std::nullopt);
  EXPECT_THAT(curl_->asked, ElementsAre(kUaaOffering));
}

TEST_F(LookupTest, PlansUseACachedServiceList) {
  answerPlatform();
  Cache->Write(Caches()[kServicesCache],
               {{"zorvit-asset", "asset-guid", "/v3/service_offerings/asset-guid"},
                {"zorvit-uaa", "uaa-guid", "/v3/service_offerings/uaa-guid"}});
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free", "Tiered"));
  EXPECT_THAT(curl_->asked, ElementsAre(kUaaPlans));

  // A stale services file is removed, and the service is asked for by name.
  Cache->InvalidateForOrg(CacheTypeForService(kPlansCache, "zorvit-uaa"), "");
  Caches()[kServicesCache].Timeout = -1;
  Cache->Write(Caches()[kServicesCache],
               {{"zorvit-uaa", "uaa-guid", "/v3/service_offerings/uaa-guid"}});
  curl_->asked.clear();
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free", "Tiered"));
  EXPECT_THAT(curl_->asked, ElementsAre(kUaaOffering, kUaaPlans));
  EXPECT_FALSE(fs::exists(fileOf(Caches()[kServicesCache])));
}

// A services list cached by an earlier version (v2 URLs) still gives the
// offering's GUID, and only v3 paths are asked.
TEST_F(LookupTest, PlansOfAServiceFromAnOlderCachedList) {
  Cache->Write(Caches()[kServicesCache], {{"zorvit-uaa", "uaa-guid", "/v2/services/uaa-guid"}});
  answer(kUaaPlans, ItemList{{"Free", "free-guid", "/v3/service_plans/free-guid"}});
  EXPECT_THAT(Lookup->MarketplaceServicePlans("zorvit-uaa"), ElementsAre("Free"));
  EXPECT_THAT(curl_->asked, ElementsAre(kUaaPlans));
}

TEST_F(LookupTest, NamesAreQueryEscaped) {
  answer("/v3/service_offerings?names=my+svc%26x%3Dy&organization_guids=org1-guid&per_page=5000",
         ItemList{});
  EXPECT_EQ(Lookup->MarketplaceServicePlansItems("my svc&x=y"), std::nullopt);
  answer(instancesNamed("a+b%2Fc%3F"), ItemList{{"a b/c?", "g", "u"}});
  EXPECT_EQ(Lookup->InstanceForInstanceName("a b/c?"), (Item{"a b/c?", "g", "u"}));
}

// The API splits a filter's values at every comma, escaped or not: a name
// with one is looked for in the whole list, still matched exactly.
TEST_F(LookupTest, NamesWithACommaAreMatchedInTheWholeList) {
  answer(kSpaceInstances + "&per_page=5000",
         ItemList{{"a", "ga", "u"}, {"b", "gb", "u"}, {"a,b", "gab", "u"}});
  EXPECT_EQ(Lookup->InstanceForInstanceName("a,b"), (Item{"a,b", "gab", "u"}));

  answer(kServices, ItemList{{"x", "gx", ""}, {"svc,x", "svc-guid", ""}});
  answer(
      "/v3/service_plans?service_offering_guids=svc-guid&organization_guids=org1-guid&"
      "per_page=5000",
      ItemList{{"Free", "free-guid", ""}});
  EXPECT_THAT(Lookup->MarketplaceServicePlans("svc,x"), ElementsAre("Free"));
  EXPECT_THAT(curl_->asked, ElementsAre(kSpaceInstances + "&per_page=5000", kServices,
                                        "/v3/service_plans?service_offering_guids=svc-guid&"
                                        "organization_guids=org1-guid&per_page=5000"));
}

// One call asks for the instances of every plan; they come in the order of
// the plans, and within a plan in the Cloud Controller's order.
TEST_F(LookupTest, InstancesOfAServiceComeInOneCallOrderedByPlan) {
  answerPlatform();
  answer(
      kUaaPlans,
      ItemList{{"Free", "free-guid", ""}, {"Tiered", "tiered-guid", ""}, {"Big", "big-guid", ""}});
  curl_->lists[instancesOfPlans("free-guid,tiered-guid,big-guid")] = std::vector<CurlResource>{
      testing::Resource("uaa-4", "i4", "u4", "big-guid"),
      testing::Resource("uaa-one", "i1", "u1", "free-guid"),
      testing::Resource("uaa-3", "i3", "u3", "big-guid"),
      // Of no plan asked for: not the service's.
      testing::Resource("stray", "i9", "u9", "other-guid"),
  };

  EXPECT_THAT(Lookup->ZorvitUaaInstances(), ElementsAre("uaa-one", "uaa-4", "uaa-3"));
  EXPECT_THAT(curl_->asked, ElementsAre(kUaaOffering, kUaaPlans,
                                        instancesOfPlans("free-guid,tiered-guid,big-guid")));
  EXPECT_TRUE(fs::exists(fileOf(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"))));
  curl_->asked.clear();
  EXPECT_EQ(Lookup->ZorvitUaaInstanceItem("uaa-3"), (Item{"uaa-3", "i3", "u3"}));
  EXPECT_EQ(Lookup->ZorvitUaaInstanceItem("uaa-9"), std::nullopt);
  EXPECT_THAT(curl_->asked, IsEmpty());

  // Creating an instance invalidates the per-service lists with the general one.
  Cache->InvalidateServiceInstances();
  EXPECT_FALSE(fs::exists(fileOf(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"))));
}

// Plans are asked for fifty at a time, keeping the query short; a call that
// fails fails the whole list, which is then not kept.
TEST_F(LookupTest, InstancesOfManyPlansComeFiftyPlansACall) {
  ItemList plans;
  std::string chunks[3];
  for (int i = 0; i < 120; ++i) {
    std::string guid = "p" + std::to_string(i);
    plans.push_back({"plan-" + std::to_string(i), guid, ""});
    std::string& chunk = chunks[i / 50];
    chunk += (chunk.empty() ? "" : ",") + guid;
  }
  answer(kUaaOffering, ItemList{{"zorvit-uaa", "uaa-guid", ""}});
  answer(kUaaPlans, plans);
  curl_->lists[instancesOfPlans(chunks[0])] =
      std::vector<CurlResource>{testing::Resource("first", "i0", "u", "p0")};
  curl_->lists[instancesOfPlans(chunks[1])] = std::nullopt;
  curl_->lists[instancesOfPlans(chunks[2])] =
      std::vector<CurlResource>{testing::Resource("last", "i119", "u", "p119"),
                                testing::Resource("early", "i100", "u", "p100")};

  EXPECT_THAT(Lookup->ZorvitUaaInstances(), IsEmpty());
  EXPECT_THAT(curl_->asked, ElementsAre(kUaaOffering, kUaaPlans, instancesOfPlans(chunks[0]),
                                        instancesOfPlans(chunks[1])));
  EXPECT_FALSE(fs::exists(fileOf(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"))));

  curl_->lists[instancesOfPlans(chunks[1])] = std::vector<CurlResource>{};
  curl_->asked.clear();
  EXPECT_THAT(Lookup->ZorvitUaaInstances(), ElementsAre("first", "early", "last"));
  EXPECT_THAT(curl_->asked, ElementsAre(instancesOfPlans(chunks[0]), instancesOfPlans(chunks[1]),
                                        instancesOfPlans(chunks[2])));
}

TEST_F(LookupTest, NoServiceMeansNoPlansAndNoInstances) {
  answer("/v3/service_offerings?names=zorvit-asset&organization_guids=org1-guid&per_page=5000",
         ItemList{});
  EXPECT_EQ(Lookup->MarketplaceServicePlansItems("zorvit-asset"), std::nullopt);
  EXPECT_THAT(Lookup->InstancesItemsForService("zorvit-asset"), IsEmpty());
  EXPECT_THAT(Lookup->ZorvitAssetInstances(), IsEmpty());
  // An empty result is not cached: asked again each time.
  EXPECT_EQ(curl_->asked.size(), 3u);
  EXPECT_THAT(filesUnderConfigDir(), IsEmpty());
}

TEST_F(LookupTest, PlatformServicesByName) {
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
    answer("/v3/service_offerings?names=" + c.label + "&organization_guids=org1-guid&per_page=5000",
           ItemList{{c.label, "s-" + c.label, ""}});
    answer("/v3/service_plans?service_offering_guids=s-" + c.label +
               "&organization_guids=org1-guid&per_page=5000",
           ItemList{{"p", "p-" + c.label, ""}});
    curl_->lists[instancesOfPlans("p-" + c.label)] =
        std::vector<CurlResource>{testing::Resource("i-" + c.label, "g", "u", "p-" + c.label)};
    EXPECT_THAT(c.lookup(), ElementsAre("i-" + c.label));
  }
}

// The names filter may match without regard to case: only an exact name
// counts, and two of it are no answer.
TEST_F(LookupTest, InstanceByNameMustBeUniqueAndExact) {
  std::string path = instancesNamed("mine");
  struct Case {
    std::optional<ItemList> found;
    std::optional<Item> want;
  } cases[] = {
      {ItemList{{"mine", "g", "u"}}, Item{"mine", "g", "u"}},
      {ItemList{{"Mine", "g0", "u0"}, {"mine", "g1", "u1"}}, Item{"mine", "g1", "u1"}},
      {ItemList{{"MINE", "g0", "u0"}}, std::nullopt},
      {ItemList{{"mine", "g1", "u1"}, {"mine", "g2", "u2"}}, std::nullopt},
      {ItemList{}, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    answer(path, c.found);
    EXPECT_EQ(Lookup->InstanceForInstanceName("mine"), c.want);
  }
  EXPECT_EQ(curl_->asked, std::vector<std::string>(std::size(cases), path));
  EXPECT_THAT(filesUnderConfigDir(), IsEmpty());
}

TEST_F(LookupTest, WithTheCacheOffEveryCallAsks) {
  global::Env().NoCache = true;
  answerPlatform();
  for (int i = 0; i < 2; ++i) {
    EXPECT_THAT(Lookup->Orgs(), ElementsAre("org1", "org2"));
    EXPECT_THAT(Lookup->ZorvitUaaInstances(), ElementsAre("uaa-one", "uaa-two"));
  }
  EXPECT_EQ(curl_->asked.size(), 8u);
  EXPECT_THAT(filesUnderConfigDir(), IsEmpty());
}

// An instance by GUID (a UAA target's): a fresh list of the space that holds
// it answers; else one call, whose answer is kept in a file of its own.
TEST_F(LookupTest, InstanceByGUIDFromAFreshListOfTheSpace) {
  Cache->Write(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"),
               {{"uaa-one", "i1", "/v3/service_instances/i1"}});
  Cache->Write(Caches()[kServiceInstancesCache], {{"db", "i2", "/v3/service_instances/i2"}});
  EXPECT_EQ(Lookup->ServiceInstanceByGUID("i1"),
            (Item{"uaa-one", "i1", "/v3/service_instances/i1"}));
  EXPECT_EQ(Lookup->ServiceInstanceByGUID("i2"), (Item{"db", "i2", "/v3/service_instances/i2"}));
  EXPECT_THAT(curl_->asked, IsEmpty());
}

TEST_F(LookupTest, InstanceByGUIDAskedOnceThenKept) {
  curl_->resources["/v3/service_instances/i7"] =
      testing::Resource("uaa-seven", "i7", "/v3/service_instances/i7");
  // A list that does not hold it is no answer.
  Cache->Write(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"),
               {{"uaa-one", "i1", "/v3/service_instances/i1"}});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Lookup->ServiceInstanceByGUID("i7"),
              (Item{"uaa-seven", "i7", "/v3/service_instances/i7"}));
  }
  EXPECT_THAT(curl_->asked, ElementsAre("/v3/service_instances/i7"));
  EXPECT_TRUE(fs::exists(fileOf(Caches()[kServiceInstancesCache]).parent_path() / "instance-i7"));

  // A new instance clears the kept answers with every instances list.
  Cache->InvalidateServiceInstances();
  EXPECT_EQ(Lookup->ServiceInstanceByGUID("i7"),
            (Item{"uaa-seven", "i7", "/v3/service_instances/i7"}));
  EXPECT_EQ(curl_->asked.size(), 2u);
}

TEST_F(LookupTest, InstanceByGUIDThatCannotBeFetchedIsNotKept) {
  curl_->resources["/v3/service_instances/i7"] = std::nullopt;
  EXPECT_EQ(Lookup->ServiceInstanceByGUID("i7"), std::nullopt);
  EXPECT_EQ(Lookup->ServiceInstanceByGUID("i7"), std::nullopt);
  EXPECT_EQ(curl_->asked.size(), 2u);
  EXPECT_THAT(filesUnderConfigDir(), IsEmpty());
}

// A GUID comes from a file the user may edit: one that could reach outside
// the cache directory, or name another file, never names a file.
TEST_F(LookupTest, InstanceByAnOddGUIDNeverNamesAFile) {
  struct Case {
    std::string guid;
    std::string path;
  } cases[] = {
      {"a/b", "/v3/service_instances/a%2Fb"},
      {"../../orgs", "/v3/service_instances/..%2F..%2Forgs"},
      {"i 1", "/v3/service_instances/i%201"},
  };
  for (const Case& c : cases) {
    curl_->resources[c.path] = testing::Resource("odd", c.guid, c.path);
    EXPECT_EQ(Lookup->ServiceInstanceByGUID(c.guid), (Item{"odd", c.guid, c.path})) << c.guid;
    EXPECT_EQ(curl_->asked.back(), c.path);
  }
  for (const std::string& file : filesUnderConfigDir()) {
    EXPECT_EQ(file.find("instance-"), std::string::npos) << file;
  }
  // Nothing kept: each is asked again.
  curl_->asked.clear();
  for (const Case& c : cases) Lookup->ServiceInstanceByGUID(c.guid);
  EXPECT_EQ(curl_->asked.size(), std::size(cases));
}

}  // namespace
}  // namespace zorvit::cf
