#pragma once
// The content of one cache file: a list of items and the time it goes stale,
// as compact JSON {"Items":[{"Name":..,"GUID":..,"URL":..}],"Expires":"RFC 3339"}.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cf/curl.h"
#include "cf/timestamp.h"

namespace zorvit::cf {

template <class List>
struct CacheContent {
  // Nothing when the file's "Items" is null or missing.
  std::optional<List> Items;
  // The epoch when the file has none, which makes it stale.
  TimePoint Expires;
};
using CacheEntry = CacheContent<ItemList>;
// The names of the items alone.
using CacheNames = CacheContent<std::vector<std::string>>;

// The file content for `items` going stale at `expires` (written in the local zone).
std::string EncodeCacheEntry(const ItemList& items, TimePoint expires);

// The entry in `text`; nothing when it is not a cache entry.
std::optional<CacheEntry> DecodeCacheEntry(std::string_view text);
// The same, keeping only the items' names (the others are still checked).
std::optional<CacheNames> DecodeCacheNames(std::string_view text);

}  // namespace zorvit::cf
