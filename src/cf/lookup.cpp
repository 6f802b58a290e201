#include "cf/lookup.h"

#include <chrono>
#include <filesystem>

#include "base/format.h"
#include "base/mapped_file.h"
#include "base/url_encoding.h"
#include "cf/background_refresh.h"
#include "cf/cache_entry.h"
#include "cf/lookup_cache.h"
#include "cf/user_info.h"

namespace zorvit::cf {
namespace {

constexpr const char* kOrgsPath = "/v2/organizations";

// The first item named `name`, or nothing.
std::optional<Item> findByName(const std::optional<ItemList>& items, const std::string& name) {
  if (!items) return std::nullopt;
  for (const Item& item : *items) {
    if (item.Name == name) return item;
  }
  return std::nullopt;
}

struct CacheFile {
  std::string dir;
  base::MappedFile content;
};

// The cache file of `t` (for `org`). Cache files are only ever replaced by
// renaming, so they can be mapped rather than copied.
std::optional<CacheFile> openCacheFile(const CacheType& t, const std::string& org) {
  std::string dir = Cache->InitForOrg(t, org);
  if (dir.empty()) return std::nullopt;
  auto content = base::MappedFile::Open((std::filesystem::path(dir) / t.Name).string());
  if (!content) return std::nullopt;
  return CacheFile{std::move(dir), std::move(*content)};
}

bool isFresh(TimePoint expires) {
  return std::chrono::system_clock::now() < expires;
}

// Whether the stale list in `file` is answered, a background refresh by
// `refill` then making a new one; false when the lookup must wait for it.
bool answerStale(const CacheType& t, const std::string& org, const CacheFile& file,
                 TimePoint expires, const Refill& refill) {
  if (!BackgroundRefresh->MayAnswerStale(t, expires)) return false;
  BackgroundRefresh->Start({t, org, file.dir, file.content.Stamp(), expires}, refill);
  return true;
}

// The refill of a list that one call reads whole.
Refill listAt(const std::string& path) {
  return {[path] { return Curl->GetItems(path); }};
}

class LookupImpl : public LookupInterface {
 public:
  Names Apps() override {
    return ItemNames(base::Sprintf("%s/apps", CurrentUserInfo().SpaceURL), Caches()[kAppsCache]);
  }

  std::optional<ItemList> InCache(const CacheType& t) override { return InCacheForOrg(t, ""); }

  std::optional<ItemList> InCacheForOrg(const CacheType& t, const std::string& org) override {
    return cachedList(t, org, nullptr);
  }

  std::optional<Item> InstanceForInstanceName(const std::string& name) override {
    auto items = Curl->GetItems(base::Sprintf("%s/service_instances?q=name:%s",
                                              CurrentUserInfo().SpaceURL, base::QueryEscape(name)));
    if (!items || items->size() != 1) return std::nullopt;
    return items->front();
  }

  Names InstancesForService(const std::string& label) override {
    return NameFromItems(InstancesItemsForService(label));
  }

  ItemList InstancesItemsForService(const std::string& label) override {
    CacheType kind = CacheTypeForService(kServiceInstancesCache, label);
    // An empty list is never cached, so a refresh that finds none drops the stale one.
    Refill refill{[this, label] { return std::optional(instancesOf(label)); }, false};
    if (auto cached = cachedList(kind, "", &refill)) return std::move(*cached);
    ItemList instances = instancesOf(label);
    if (!instances.empty()) Cache->Write(kind, instances);
    return instances;
  }

  Names ItemNames(const std::string& path, const CacheType& t) override {
    return ItemNamesForOrg(path, t, "");
  }

  Names ItemNamesForOrg(const std::string& path, const CacheType& t,
                        const std::string& org) override {
    // A fresh cached list is read for its names alone: a completion from
    // thousands of names then makes no GUID or URL text.
    if (auto file = openCacheFile(t, org)) {
      auto entry = DecodeCacheNames(file->content.Text());
      if (entry && entry->Items &&
          (isFresh(entry->Expires) || answerStale(t, org, *file, entry->Expires, listAt(path)))) {
        return std::move(*entry->Items);
      }
    }
    return NameFromItems(ItemsForOrg(path, t, org));
  }

  std::optional<ItemList> Items(const std::string& path, const CacheType& t) override {
    return ItemsForOrg(path, t, "");
  }

  std::optional<ItemList> ItemsForOrg(const std::string& path, const CacheType& t,
                                      const std::string& org) override {
    Refill refill = listAt(path);
    if (auto cached = cachedList(t, org, &refill)) return cached;
    auto items = Curl->GetItems(path);
    if (items) Cache->WriteForOrg(t, *items, org);
    return items;
  }

  std::optional<Item> MarketplaceServicePlanItem(const std::string& label,
                                                 const std::string& plan) override {
    return findByName(MarketplaceServicePlansItems(label), plan);
  }

  Names MarketplaceServicePlans(const std::string& label) override {
    return NameFromItems(MarketplaceServicePlansItems(label));
  }

  std::optional<ItemList> MarketplaceServicePlansItems(const std::string& label) override {
    CacheType kind = CacheTypeForService(kPlansCache, label);
    Refill refill{[this, label] { return plansOf(label); }};
    if (auto cached = cachedList(kind, "", &refill)) return cached;
    auto plans = plansOf(label);
    if (plans) Cache->Write(kind, *plans);
    return plans;
  }

  Names MarketplaceServices() override {
    return ItemNames(base::Sprintf("%s/services", CurrentUserInfo().OrgURL),
                     Caches()[kServicesCache]);
  }

  Names NameFromItems(const std::optional<ItemList>& items) override {
    Names names;
    if (!items) return names;
    names.reserve(items->size());
    for (const Item& item : *items) names.push_back(item.Name);
    return names;
  }

  Names Orgs() override { return ItemNames(kOrgsPath, Caches()[kOrgsCache]); }

  Names ZorvitAnalyticsCatalogInstances() override {
    return InstancesForService("zorvit-analytics-catalog");
  }
  Names ZorvitAssetInstances() override { return InstancesForService("zorvit-asset"); }
  Names ZorvitTimeseriesInstances() override { return InstancesForService("zorvit-timeseries"); }

  std::optional<Item> ZorvitUaaInstanceItem(const std::string& name) override {
    return findByName(InstancesItemsForService("zorvit-uaa"), name);
  }

  Names ZorvitUaaInstances() override { return InstancesForService("zorvit-uaa"); }

  Names ServiceInstances() override {
    return ItemNames(base::Sprintf("%s/service_instances", CurrentUserInfo().SpaceURL),
                     Caches()[kServiceInstancesCache]);
  }

  Names Spaces(const ParamMap& params) override {
    auto org = params.find("-o");
    if (org != params.end() && !org->second.empty()) {
      auto found = findByName(Items(kOrgsPath, Caches()[kOrgsCache]), org->second);
      if (!found) return {};
      return ItemNamesForOrg(base::Sprintf("%s/spaces", found->URL), Caches()[kSpacesCache],
                             found->Name);
    }
    return ItemNames(base::Sprintf("%s/spaces", CurrentUserInfo().OrgURL), Caches()[kSpacesCache]);
  }

  Names Stacks() override { return ItemNames("/v2/stacks", Caches()[kStacksCache]); }

 private:
  // The fresh list of the kind, or in a completion run a stale one that
  // `refill` (when given) then refreshes in the background. A stale list not
  // answered, or an undecodable one, is removed.
  std::optional<ItemList> cachedList(const CacheType& t, const std::string& org,
                                     const Refill* refill) {
    auto file = openCacheFile(t, org);
    if (!file) return std::nullopt;
    auto entry = DecodeCacheEntry(file->content.Text());
    if (entry && isFresh(entry->Expires)) return std::move(entry->Items);
    if (entry && entry->Items && refill != nullptr &&
        answerStale(t, org, *file, entry->Expires, *refill)) {
      return std::move(entry->Items);
    }
    Cache->InvalidateForOrg(t, org);
    return std::nullopt;
  }

  // The plans of the service labelled `label`, from the Cloud Controller.
  std::optional<ItemList> plansOf(const std::string& label) {
    std::string servicesPath = base::Sprintf("%s/services", CurrentUserInfo().OrgURL);
    Refill refill = listAt(servicesPath);
    auto services = cachedList(Caches()[kServicesCache], "", &refill);
    if (!services) {
      // Only the one service is asked for; such a partial list is never cached.
      services =
          Curl->GetItems(base::Sprintf("%s?q=label:%s", servicesPath, base::QueryEscape(label)));
    }
    auto service = findByName(services, label);
    if (!service) return std::nullopt;
    return Curl->GetItems(base::Sprintf("%s/service_plans", service->URL));
  }

  // The current space's instances of the service labelled `label`, from the Cloud Controller.
  ItemList instancesOf(const std::string& label) {
    auto plans = MarketplaceServicePlansItems(label);
    std::string basePath = base::Sprintf("%s/service_instances", CurrentUserInfo().SpaceURL);
    ItemList instances;
    if (plans) {
      for (const Item& plan : *plans) {
        auto found = Curl->GetItems(
            base::Sprintf("%s?q=service_plan_guid:%s", basePath, base::QueryEscape(plan.GUID)));
        if (found) instances.insert(instances.end(), found->begin(), found->end());
      }
    }
    return instances;
  }
};

std::unique_ptr<LookupInterface> newLookup() {
  return std::make_unique<LookupImpl>();
}

}  // namespace

base::ProcessValue<LookupInterface> Lookup{&newLookup};

}  // namespace zorvit::cf
