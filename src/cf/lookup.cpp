#include "cf/lookup.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "base/files.h"
#include "cf/background_refresh.h"
#include "cf/cache_entry.h"
#include "cf/cc_paths.h"
#include "cf/lookup_cache.h"
#include "cf/user_info.h"

namespace zorvit::cf {
namespace {

// Plans asked for in one instances call: keeps the query well short of what
// routers take.
constexpr std::size_t kPlansPerCall = 50;

std::string OrgsPath() {
  return ListPath("organizations");
}

// The spaces of the org with this GUID.
std::string SpacesPath(const std::string& orgGUID) {
  return ListPath("spaces", {{"organization_guids", orgGUID}});
}

// The managed service instances of the current space, narrowed by `filters`
// (unmanaged ones were never offered).
std::string SpaceInstancesPath(std::vector<Filter> filters = {}) {
  filters.insert(filters.begin(),
                 {{"space_guids", CurrentUserInfo().SpaceGUID}, {"type", "managed"}});
  return ListPath("service_instances", filters);
}

// The filter that asks for `name` alone, when a filter can say it; the
// answer is still matched exactly, so without one the whole list is read.
std::vector<Filter> NamesFilter(const std::string& name) {
  if (HasComma(name)) return {};
  return {{"names", name}};
}

// Whether `guid` may name a file: letters, digits and "-" only.
bool IsPlainGUID(const std::string& guid) {
  if (guid.empty()) return false;
  for (char c : guid) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) return false;
  }
  return true;
}

// The first item with this GUID, or nothing.
std::optional<Item> FindByGUID(const std::optional<ItemList>& items, const std::string& guid) {
  if (!items) return std::nullopt;
  for (const Item& item : *items) {
    if (item.GUID == guid) return item;
  }
  return std::nullopt;
}

// The first item named `name`, or nothing.
std::optional<Item> FindByName(const std::optional<ItemList>& items, const std::string& name) {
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
std::optional<CacheFile> OpenCacheFile(const CacheType& t, const std::string& org) {
  std::string dir = Cache->InitForOrg(t, org);
  if (dir.empty()) return std::nullopt;
  auto content = base::MappedFile::Open((std::filesystem::path(dir) / t.Name).string());
  if (!content) return std::nullopt;
  return CacheFile{std::move(dir), std::move(*content)};
}

bool IsFresh(TimePoint expires) {
  return std::chrono::system_clock::now() < expires;
}

// Whether the stale list in `file` is answered, a background refresh by
// `refill` then making a new one; false when the lookup must wait for it.
bool AnswerStale(const CacheType& t, const std::string& org, const CacheFile& file,
                 TimePoint expires, const Refill& refill) {
  if (!BackgroundRefresh->MayAnswerStale(t, expires)) return false;
  BackgroundRefresh->Start({t, org, file.dir, file.content.Stamp()}, refill);
  return true;
}

// What a lookup found when a call of it failed.
base::Error CallFailed() {
  return base::Error{"a call to the Cloud Controller failed"};
}

// The refill of a list that one call reads whole.
Refill ListAt(const std::string& path) {
  return {[path]() -> Refilled {
    auto items = Curl->GetItems(path);
    if (!items) return CallFailed();
    return std::optional(std::move(*items));
  }};
}

class LookupImpl : public LookupInterface {
 public:
  Names Apps() override {
    return ItemNames(ListPath("apps", {{"space_guids", CurrentUserInfo().SpaceGUID}}),
                     Caches()[kAppsCache]);
  }

  std::optional<ItemList> InCache(const CacheType& t) override { return InCacheForOrg(t, ""); }

  std::optional<ItemList> InCacheForOrg(const CacheType& t, const std::string& org) override {
    return CachedList(t, org, nullptr);
  }

  std::optional<Item> InstanceForInstanceName(const std::string& name) override {
    auto items = Curl->GetItems(SpaceInstancesPath(NamesFilter(name)));
    if (!items) return std::nullopt;
    std::optional<Item> found;
    for (Item& item : *items) {
      if (item.Name != name) continue;
      if (found) return std::nullopt;  // two of that name
      found = std::move(item);
    }
    return found;
  }

  Names InstancesForService(const std::string& label) override {
    return NameFromItems(InstancesItemsForService(label));
  }

  ItemList InstancesItemsForService(const std::string& label) override {
    CacheType kind = CacheTypeForService(kServiceInstancesCache, label);
    // An empty list is never cached, so a refresh that finds none drops the stale one.
    Refill refill{[this, label]() -> Refilled {
      auto instances = InstancesOf(label);
      if (!instances) return base::Error{instances.error()};
      if (instances->empty()) return std::optional<ItemList>();
      return std::optional(std::move(*instances));
    }};
    if (auto cached = CachedList(kind, "", &refill)) return std::move(*cached);
    auto instances = InstancesOf(label);
    if (!instances) return {};
    if (!instances->empty()) Cache->Write(kind, *instances);
    return std::move(*instances);
  }

  Names ItemNames(const std::string& path, const CacheType& t) override {
    return ItemNamesForOrg(path, t, "");
  }

  Names ItemNamesForOrg(const std::string& path, const CacheType& t,
                        const std::string& org) override {
    // A fresh cached list is read for its names alone: a completion from
    // thousands of names then makes no GUID or URL text.
    if (auto file = OpenCacheFile(t, org)) {
      auto entry = DecodeCacheNames(file->content.Text());
      if (entry && entry->Items &&
          (IsFresh(entry->Expires) || AnswerStale(t, org, *file, entry->Expires, ListAt(path)))) {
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
    Refill refill = ListAt(path);
    if (auto cached = CachedList(t, org, &refill)) return cached;
    auto items = Curl->GetItems(path);
    if (items) Cache->WriteForOrg(t, *items, org);
    return items;
  }

  std::optional<Item> MarketplaceServicePlanItem(const std::string& label,
                                                 const std::string& plan) override {
    return FindByName(MarketplaceServicePlansItems(label), plan);
  }

  Names MarketplaceServicePlans(const std::string& label) override {
    return NameFromItems(MarketplaceServicePlansItems(label));
  }

  std::optional<ItemList> MarketplaceServicePlansItems(const std::string& label) override {
    Refilled plans = PlansItems(label);
    if (!plans) return std::nullopt;
    return std::move(*plans);
  }

  Names MarketplaceServices() override {
    return ItemNames(ServicesPath(), Caches()[kServicesCache]);
  }

  Names NameFromItems(const std::optional<ItemList>& items) override {
    Names names;
    if (!items) return names;
    names.reserve(items->size());
    for (const Item& item : *items) names.push_back(item.Name);
    return names;
  }

  Names Orgs() override { return ItemNames(OrgsPath(), Caches()[kOrgsCache]); }

  Names ZorvitAnalyticsCatalogInstances() override {
    return InstancesForService("zorvit-analytics-catalog");
  }
  Names ZorvitAssetInstances() override { return InstancesForService("zorvit-asset"); }
  Names ZorvitTimeseriesInstances() override { return InstancesForService("zorvit-timeseries"); }

  std::optional<Item> ZorvitUaaInstanceItem(const std::string& name) override {
    return FindByName(InstancesItemsForService("zorvit-uaa"), name);
  }

  Names ZorvitUaaInstances() override { return InstancesForService("zorvit-uaa"); }

  Names ServiceInstances() override {
    return ItemNames(SpaceInstancesPath(), Caches()[kServiceInstancesCache]);
  }

  Names Spaces(const ParamMap& params) override {
    auto org = params.find("-o");
    if (org != params.end() && !org->second.empty()) {
      auto found = FindByName(Items(OrgsPath(), Caches()[kOrgsCache]), org->second);
      if (!found) return {};
      return ItemNamesForOrg(SpacesPath(found->GUID), Caches()[kSpacesCache], found->Name);
    }
    return ItemNames(SpacesPath(CurrentUserInfo().OrgGUID), Caches()[kSpacesCache]);
  }

  Names Stacks() override { return ItemNames(ListPath("stacks"), Caches()[kStacksCache]); }

  std::optional<Item> ServiceInstanceByGUID(const std::string& guid) override {
    // A list of the space that holds it answers at no cost.
    for (const CacheType& kind : {CacheTypeForService(kServiceInstancesCache, "zorvit-uaa"),
                                  Caches()[kServiceInstancesCache]}) {
      if (auto found = FindByGUID(FreshList(kind), guid)) return found;
    }
    if (!IsPlainGUID(guid)) return InstanceAt(guid);
    CacheType kind{"instance-" + guid, Caches()[kServiceInstancesCache].Timeout,
                   Caches()[kServiceInstancesCache].Type};
    if (auto cached = CachedList(kind, "", nullptr); cached && cached->size() == 1) {
      return cached->front();
    }
    auto instance = InstanceAt(guid);
    if (instance) Cache->Write(kind, {*instance});
    return instance;
  }

 private:
  // The fresh list of the kind; a stale one is left for the lookups that
  // own it (a completion answers it and refreshes it in the background).
  static std::optional<ItemList> FreshList(const CacheType& t) {
    auto file = OpenCacheFile(t, "");
    if (!file) return std::nullopt;
    auto entry = DecodeCacheEntry(file->content.Text());
    if (!entry || !IsFresh(entry->Expires)) return std::nullopt;
    return std::move(entry->Items);
  }

  // The fresh list of the kind, or in a completion run a stale one that
  // `refill` (when given) then refreshes in the background. A stale list not
  // answered, or an undecodable one, is removed.
  std::optional<ItemList> CachedList(const CacheType& t, const std::string& org,
                                     const Refill* refill) {
    auto file = OpenCacheFile(t, org);
    if (!file) return std::nullopt;
    auto entry = DecodeCacheEntry(file->content.Text());
    if (entry && IsFresh(entry->Expires)) return std::move(entry->Items);
    if (entry && entry->Items && refill != nullptr &&
        AnswerStale(t, org, *file, entry->Expires, *refill)) {
      return std::move(entry->Items);
    }
    Cache->InvalidateForOrg(t, org);
    return std::nullopt;
  }

  // The service instance with this GUID, from the Cloud Controller; an
  // answer about another one is none.
  static std::optional<Item> InstanceAt(const std::string& guid) {
    auto instance = Curl->GetItem(ResourcePath("service_instances", guid));
    if (!instance || instance->GUID != guid) return std::nullopt;
    return instance;
  }

  // The plans of the service labelled `label`: the cached list, else
  // PlansOf's answer, cached when there is such a service.
  Refilled PlansItems(const std::string& label) {
    CacheType kind = CacheTypeForService(kPlansCache, label);
    Refill refill{[this, label] { return PlansOf(label); }};
    if (auto cached = CachedList(kind, "", &refill)) return std::optional(std::move(*cached));
    Refilled plans = PlansOf(label);
    if (plans && *plans) Cache->Write(kind, **plans);
    return plans;
  }

  // The plans of the service labelled `label`, from the Cloud Controller;
  // no list when there is no such service.
  Refilled PlansOf(const std::string& label) {
    Refill refill = ListAt(ServicesPath());
    auto services = CachedList(Caches()[kServicesCache], "", &refill);
    if (!services) {
      // Only the one service is asked for; such a partial list is never cached.
      std::vector<Filter> filters = NamesFilter(label);
      filters.emplace_back("organization_guids", CurrentUserInfo().OrgGUID);
      services = Curl->GetItems(ListPath("service_offerings", filters));
      if (!services) return CallFailed();
    }
    auto service = FindByName(services, label);
    if (!service) return std::optional<ItemList>();
    auto plans = Curl->GetItems(
        ListPath("service_plans", {{"service_offering_guids", service->GUID},
                                   {"organization_guids", CurrentUserInfo().OrgGUID}}));
    if (!plans) return CallFailed();
    return std::optional(std::move(*plans));
  }

  // The offerings whose plans the current org may use.
  static std::string ServicesPath() {
    return ListPath("service_offerings", {{"organization_guids", CurrentUserInfo().OrgGUID}});
  }

  // The current space's instances of the service labelled `label`, from the
  // Cloud Controller (none when there is no such service); an error when a
  // call failed, for a list without the instances of some plans is no list.
  // In the order of the plans, and in the Cloud Controller's order within a plan.
  base::Result<ItemList> InstancesOf(const std::string& label) {
    Refilled ofService = PlansItems(label);
    if (!ofService) return base::Error{ofService.error()};
    if (!*ofService) return ItemList{};
    const ItemList& plans = **ofService;
    std::vector<ItemList> byPlan(plans.size());
    std::map<std::string, std::size_t> planIndex;
    for (std::size_t i = 0; i < plans.size(); ++i) planIndex.emplace(plans[i].GUID, i);
    for (std::size_t first = 0; first < plans.size(); first += kPlansPerCall) {
      std::vector<std::string> guids;
      for (std::size_t i = first; i < std::min(plans.size(), first + kPlansPerCall); ++i) {
        guids.push_back(plans[i].GUID);
      }
      auto found = Curl->GetResources(SpaceInstancesPath({{"service_plan_guids", guids}}));
      if (!found) return CallFailed();
      for (const CurlResource& instance : *found) {
        auto plan = planIndex.find(instance.ServicePlanGUID);
        if (plan != planIndex.end())
          byPlan[plan->second].push_back(Curl->GetItemFromResource(instance));
      }
    }
    ItemList instances;
    for (ItemList& each : byPlan) instances.insert(instances.end(), each.begin(), each.end());
    return instances;
  }
};

std::unique_ptr<LookupInterface> NewLookup() {
  return std::make_unique<LookupImpl>();
}

}  // namespace

base::ProcessValue<LookupInterface> Lookup{&NewLookup};

}  // namespace zorvit::cf
