#pragma once
// The kinds of cached lists, their scope levels and their time-outs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvit::cf {

// A kind's scope, its `Type`: each level nests one directory deeper than the
// one before, so a level's number is compared as well as matched.
enum CacheScope : int {
  kUserScope = 0,              // per endpoint and user
  kOrgScope = 1,               // per org
  kSpaceScope = 2,             // per space
  kServiceInstancesScope = 3,  // in the space's "service-instances" directory
};

struct CacheType {
  // Name of the kind, and of its cache file.
  std::string Name;
  // Lifetime of a written list, in seconds.
  std::int64_t Timeout = 0;
  // Scope: which directory below the user's holds the kind's lists.
  CacheScope Type = kUserScope;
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
