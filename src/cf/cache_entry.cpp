#include "cf/cache_entry.h"

#include "cf/record_decoder.h"

namespace zorvit::cf {

std::string EncodeCacheEntry(const ItemList& items, TimePoint expires) {
  json::OrderedJson list = json::OrderedJson::array();
  for (const Item& item : items) {
    json::OrderedJson object;
    object["Name"] = item.Name;
    object["GUID"] = item.GUID;
    object["URL"] = item.URL;
    list.push_back(std::move(object));
  }
  json::OrderedJson entry;
  entry["Items"] = std::move(list);
  entry["Expires"] = FormatTimestamp(expires);
  return json::Encode(entry);
}

std::optional<CacheEntry> DecodeCacheEntry(std::string_view text) {
  json::Json value =
      json::Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  CacheEntry entry;
  RecordDecoder decoder(value, "a cache entry");
  if (const json::Json* items = decoder.Find("Items")) {
    if (!items->is_array()) return std::nullopt;
    entry.Items.emplace();
    for (const json::Json& element : *items) {
      Item item;
      RecordDecoder itemDecoder(element, "an item");
      itemDecoder.Text("Name", item.Name);
      itemDecoder.Text("GUID", item.GUID);
      itemDecoder.Text("URL", item.URL);
      if (itemDecoder.Error()) return std::nullopt;
      entry.Items->push_back(std::move(item));
    }
  }
  if (const json::Json* expires = decoder.Find("Expires")) {
    if (!expires->is_string()) return std::nullopt;
    auto when = ParseTimestamp(expires->get<std::string>());
    if (!when) return std::nullopt;
    entry.Expires = *when;
  }
  if (decoder.Error()) return std::nullopt;
  return entry;
}

}  // namespace zorvit::cf
