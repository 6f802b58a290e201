#include "cf/caches.h"

#include "base/format.h"

namespace zorvit::cf {

std::vector<CacheType>& Caches() {
  constexpr std::int64_t kThirtyDays = 2592000;
  static std::vector<CacheType> caches = {
      {"orgs", kThirtyDays, 0},
      {"spaces", kThirtyDays, 1},
      {"stacks", kThirtyDays, 0},
      {"services", kThirtyDays, 1},
      {"plans", kThirtyDays, 1},
      {"service-instances", 60, 3},
      {"apps", 60, 2},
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
  type.Name = base::Sprintf("%s-%s", type.Name, label);
  return type;
}

}  // namespace zorvit::cf
