#pragma once
// The kinds of cached lists, their scope levels and their time-outs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvit::cf {

struct CacheType {
  // Name of the kind, and of its cache file.
  std::string Name;
  // Lifetime of a written list, in seconds.
  std::int64_t Timeout = 0;
  // Scope: 0 per endpoint and user, 1 per org, 2 per space, 3 in the space's
  // "service-instances" directory.
  int Type = 0;
};

// Rows of Caches(), which callers refer to by position.
enum CacheRow : std::size_t {
  kOrgsCache = 0,
  kSpacesCache = 1,
  kStacksCache = 2,
  kServicesCache = 3,
  kPlansCache = 4,
  kServiceInstancesCache = 5,
  kAppsCache = 6,
};

// The seven kinds in row order; a row's Timeout may change during the run.
std::vector<CacheType>& Caches();

// Sets the Timeout of the first row named `name`; no such row, no change.
void UpdateCacheTimeout(const std::string& name, std::int64_t seconds);

// The row's kind narrowed to one service: named "ROW-LABEL", same Timeout and Type.
CacheType CacheTypeForService(CacheRow row, const std::string& label);

}  // namespace zorvit::cf
