#pragma once
// Names of the current target's orgs, spaces, stacks, services, plans,
// service instances and apps: from the lookup cache while a fresh list is
// there, else from the Cloud Controller (then cached). Paths come from the
// current org and space. Nothing is reported: a failed call gives an absent
// item list, or an empty name list.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/process_value.h"
#include "cf/caches.h"
#include "cf/curl.h"

namespace zorvit::cf {

using Names = std::vector<std::string>;
// Parameter name ("-o") to value, as completion finds them on the command line.
using ParamMap = std::map<std::string, std::string>;

class LookupInterface {
 public:
  virtual ~LookupInterface() = default;

  // Names of the current space's apps.
  virtual Names Apps() = 0;
  // The fresh cached list of the kind for the current org; a stale or
  // undecodable file is removed and gives nothing.
  virtual std::optional<ItemList> InCache(const CacheType& t) = 0;
  // The same for the org named `org` (the current one when empty).
  virtual std::optional<ItemList> InCacheForOrg(const CacheType& t, const std::string& org) = 0;
  // The one service instance of the current space so named; nothing for none or several.
  virtual std::optional<Item> InstanceForInstanceName(const std::string& name) = 0;
  // Names of the current space's instances of the service labelled `label`.
  virtual Names InstancesForService(const std::string& label) = 0;
  // The current space's instances of the service labelled `label`, possibly none.
  virtual ItemList InstancesItemsForService(const std::string& label) = 0;
  // Names of Items(path, t).
  virtual Names ItemNames(const std::string& path, const CacheType& t) = 0;
  // Names of ItemsForOrg(path, t, org).
  virtual Names ItemNamesForOrg(const std::string& path, const CacheType& t,
                                const std::string& org) = 0;
  // The cached list of the kind, else the list at `path` (cached when present).
  virtual std::optional<ItemList> Items(const std::string& path, const CacheType& t) = 0;
  // The same, cached under the org named `org` (the current one when empty).
  virtual std::optional<ItemList> ItemsForOrg(const std::string& path, const CacheType& t,
                                              const std::string& org) = 0;
  // The plan named `plan` of the service labelled `label`.
  virtual std::optional<Item> MarketplaceServicePlanItem(const std::string& label,
                                                         const std::string& plan) = 0;
  // Names of the plans of the service labelled `label`.
  virtual Names MarketplaceServicePlans(const std::string& label) = 0;
  // The plans of the service labelled `label`; nothing when there is no such service.
  virtual std::optional<ItemList> MarketplaceServicePlansItems(const std::string& label) = 0;
  // Labels of the services offered to the current org.
  virtual Names MarketplaceServices() = 0;
  // The names of `items`, in order; none for an absent list.
  virtual Names NameFromItems(const std::optional<ItemList>& items) = 0;
  // Names of the orgs.
  virtual Names Orgs() = 0;
  // Instance names of the platform's own services.
  virtual Names ZorvitAnalyticsCatalogInstances() = 0;
  virtual Names ZorvitAssetInstances() = 0;
  virtual Names ZorvitTimeseriesInstances() = 0;
  // The zorvit-uaa instance of the current space so named.
  virtual std::optional<Item> ZorvitUaaInstanceItem(const std::string& name) = 0;
  virtual Names ZorvitUaaInstances() = 0;
  // Names of the current space's service instances.
  virtual Names ServiceInstances() = 0;
  // The service instance with this GUID: from a fresh cached list of the
  // current space, else from the Cloud Controller, then kept as a list of its
  // own for the service instances' time-out; nothing when it cannot be fetched.
  virtual std::optional<Item> ServiceInstanceByGUID(const std::string& guid) = 0;
  // Names of the spaces of the org given as "-o" in `params`, else of the current org.
  virtual Names Spaces(const ParamMap& params) = 0;
  // Names of the stacks.
  virtual Names Stacks() = 0;
};

// The one lookup service of the process.
extern base::ProcessValue<LookupInterface> Lookup;

}  // namespace zorvit::cf
