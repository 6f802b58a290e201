#include "cf/cache_entry.h"

#include "json/json.h"
#include "json/scanned_fields.h"

namespace zorvit::cf {
namespace {

// What is kept of each item: all of it, or its name alone. Every field is
// checked either way, so an entry is valid or not whatever is kept.
struct KeepItems {
  static constexpr bool kAll = true;
  static void Reserve(ItemList&, std::string_view) {}
  static void Add(ItemList& list, json::ScannedText& name, json::ScannedText& guid,
                  json::ScannedText& url) {
    list.push_back(Item{std::move(name.text), std::move(guid.text), std::move(url.text)});
  }
};

struct KeepNames {
  static constexpr bool kAll = false;
  // Every item this tool writes takes more than 40 bytes of the file
  // ({"Name":"","GUID":"","URL":""}), so the list never has to grow while it is
  // read: a completion from thousands of names touches each page of it once.
  static void Reserve(std::vector<std::string>& list, std::string_view text) {
    list.reserve(text.size() / 40);
  }
  static void Add(std::vector<std::string>& list, json::ScannedText& name, json::ScannedText&,
                  json::ScannedText&) {
    list.push_back(std::move(name.text));
  }
};

// One element of "Items": an object (or null, an empty item); `bad` when it is
// something else or a field has the wrong type.
template <class Keep, class List>
bool ReadItem(json::Scanner& in, List& list, bool& bad) {
  json::ScannedText name, guid, url;
  if (in.Peek() == json::Scanner::Kind::kNull) {
    Keep::Add(list, name, guid, url);
    return in.ReadNull();
  }
  if (in.Peek() != json::Scanner::Kind::kObject) {
    bad = true;
    return in.Skip();
  }
  json::MemberPick pickName("Name"), pickGUID("GUID"), pickURL("URL");
  auto readOther = Keep::kAll ? json::ReadText : json::CheckText;
  bool ok = in.ReadObject([&](const std::string& key) {
    if (pickName.Takes(key)) return json::ReadText(in, name);
    if (pickGUID.Takes(key)) return readOther(in, guid);
    if (pickURL.Takes(key)) return readOther(in, url);
    return in.Skip();
  });
  bad = bad || name.bad || guid.bad || url.bad;
  Keep::Add(list, name, guid, url);
  return ok;
}

// "Items": a list, null (no list) or something else (`bad`).
template <class Keep, class List>
bool ReadItems(json::Scanner& in, std::optional<List>& items, bool& bad) {
  items.reset();
  bad = false;
  switch (in.Peek()) {
    case json::Scanner::Kind::kNull:
      return in.ReadNull();
    case json::Scanner::Kind::kArray:
      Keep::Reserve(items.emplace(), in.Rest());
      return in.ReadArray([&] { return ReadItem<Keep>(in, *items, bad); });
    default:
      bad = true;
      return in.Skip();
  }
}

// Read in one pass without building a tree: a completion answers from a list
// of thousands of names on every Tab press.
template <class Keep, class List>
std::optional<CacheContent<List>> Decode(std::string_view text) {
  json::Scanner in(text);
  CacheContent<List> entry;
  if (in.Peek() == json::Scanner::Kind::kNull) {
    if (!in.ReadNull() || !in.AtEnd()) return std::nullopt;
    return entry;
  }
  json::MemberPick pickItems("Items"), pickExpires("Expires");
  bool itemsBad = false;
  json::ScannedText expires;
  bool ok = in.ReadObject([&](const std::string& key) {
    if (pickItems.Takes(key)) return ReadItems<Keep>(in, entry.Items, itemsBad);
    if (pickExpires.Takes(key)) return json::ReadText(in, expires);
    return in.Skip();
  });
  if (!ok || !in.AtEnd() || itemsBad || expires.bad) return std::nullopt;
  if (expires.isText) {
    auto when = ParseTimestamp(expires.text);
    if (!when) return std::nullopt;
    entry.Expires = *when;
  }
  return entry;
}

}  // namespace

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
  return Decode<KeepItems, ItemList>(text);
}

std::optional<CacheNames> DecodeCacheNames(std::string_view text) {
  return Decode<KeepNames, std::vector<std::string>>(text);
}

}  // namespace zorvit::cf
