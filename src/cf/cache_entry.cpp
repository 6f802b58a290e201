#include "cf/cache_entry.h"

#include "base/strings.h"
#include "json/json.h"
#include "json/scanner.h"

namespace zorvit::cf {
namespace {

// Decides, member by member, which one a look-up by `name` would find: an
// exact match (the last of them), else among the names equal without regard
// to case the least in byte order, as everywhere else member names are read.
class MemberPick {
 public:
  explicit MemberPick(std::string_view name) : name_(name) {}

  // Whether the member `key` replaces the one picked so far.
  bool Takes(const std::string& key) {
    if (key == name_) {
      exact_ = true;
      return true;
    }
    if (exact_ || !base::EqualFold(key, name_)) return false;
    if (picked_ && key > best_) return false;
    picked_ = true;
    best_ = key;
    return true;
  }

 private:
  std::string_view name_;
  bool exact_ = false;
  bool picked_ = false;
  std::string best_;
};

// A value read where a text (or null) belongs; `bad` when it was neither.
struct TextValue {
  std::string text;
  bool isText = false;
  bool bad = false;
};

bool readText(json::Scanner& in, TextValue& out) {
  out = TextValue{};
  switch (in.Peek()) {
    case json::Scanner::Kind::kString:
      out.isText = true;
      return in.ReadString(out.text);
    case json::Scanner::Kind::kNull:
      return in.ReadNull();
    default:
      out.bad = true;
      return in.Skip();
  }
}

// One element of "Items": an object (or null, an empty item); `bad` when it is
// something else or a field has the wrong type.
bool readItem(json::Scanner& in, Item& item, bool& bad) {
  if (in.Peek() == json::Scanner::Kind::kNull) return in.ReadNull();
  if (in.Peek() != json::Scanner::Kind::kObject) {
    bad = true;
    return in.Skip();
  }
  MemberPick pickName("Name"), pickGUID("GUID"), pickURL("URL");
  TextValue name, guid, url;
  bool ok = in.ReadObject([&](const std::string& key) {
    if (pickName.Takes(key)) return readText(in, name);
    if (pickGUID.Takes(key)) return readText(in, guid);
    if (pickURL.Takes(key)) return readText(in, url);
    return in.Skip();
  });
  bad = bad || name.bad || guid.bad || url.bad;
  item = Item{std::move(name.text), std::move(guid.text), std::move(url.text)};
  return ok;
}

// "Items": a list, null (no list) or something else (`bad`).
bool readItems(json::Scanner& in, std::optional<ItemList>& items, bool& bad) {
  items.reset();
  bad = false;
  switch (in.Peek()) {
    case json::Scanner::Kind::kNull:
      return in.ReadNull();
    case json::Scanner::Kind::kArray:
      items.emplace();
      return in.ReadArray([&] {
        Item item;
        if (!readItem(in, item, bad)) return false;
        items->push_back(std::move(item));
        return true;
      });
    default:
      bad = true;
      return in.Skip();
  }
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
  // Read in one pass without building a tree: a completion answers from a
  // list of thousands of names on every Tab press.
  json::Scanner in(text);
  CacheEntry entry;
  if (in.Peek() == json::Scanner::Kind::kNull) {
    if (!in.ReadNull() || !in.AtEnd()) return std::nullopt;
    return entry;
  }
  MemberPick pickItems("Items"), pickExpires("Expires");
  bool itemsBad = false;
  TextValue expires;
  bool ok = in.ReadObject([&](const std::string& key) {
    if (pickItems.Takes(key)) return readItems(in, entry.Items, itemsBad);
    if (pickExpires.Takes(key)) return readText(in, expires);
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

}  // namespace zorvit::cf
