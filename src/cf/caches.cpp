/*
 * Holds the table of cached-list kinds as one static vector built on first use. UpdateCacheTimeout
 * edits it in place, so later copies taken by CacheTypeForService carry the changed time-out.
 */
#include "cf/caches.h"

#include "base/format.h"

namespace zorvit::cf {

std::vector<CacheType>& Caches() {
  // 30 days times 86400 seconds.
  constexpr std::int64_t kThirtyDays = 2592000;
  static std::vector<CacheType> caches = {
      {.Name = "orgs", .Timeout = kThirtyDays, .Type = kUserScope},
      {.Name = "spaces", .Timeout = kThirtyDays, .Type = kOrgScope},
      {.Name = "stacks", .Timeout = kThirtyDays, .Type = kUserScope},
      {.Name = "services", .Timeout = kThirtyDays, .Type = kOrgScope},
      {.Name = "plans", .Timeout = kThirtyDays, .Type = kOrgScope},
      {.Name = "service-instances", .Timeout = 60, .Type = kServiceInstancesScope},
      {.Name = "apps", .Timeout = 60, .Type = kSpaceScope},
  };
  return caches;
}

void UpdateCacheTimeout(const std::string& name, std::int64_t seconds) {
  for (auto& cache : Caches()) {
    if (cache.Name == name) {
      cache.Timeout = seconds;
      return;
    }
  }
}

CacheType CacheTypeForService(CacheRow row, const std::string& label) {
  CacheType type = Caches()[row];
  // For example, row kServicesCache with label "x" gives "services-x". `row` is used directly as
  // an index into the seven rows.
  type.Name = base::Sprintf("%s-%s", type.Name, label);
  return type;
}

}  // namespace zorvit::cf
