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

// Checks a value that belongs where a text (or null) does, without keeping it.
bool checkText(json::Scanner& in, TextValue& out) {
  out = TextValue{};
  json::Scanner::Kind kind = in.Peek();
  out.bad = kind != json::Scanner::Kind::kString && kind != json::Scanner::Kind::kNull;
  return in.Skip();
}

// What is kept of each item: all of it, or its name alone. Every field is
// checked either way, so an entry is valid or not whatever is kept.
struct KeepItems {
  static constexpr bool kAll = true;
  static void Add(ItemList& list, TextValue& name, TextValue& guid, TextValue& url) {
    list.push_back(Item{std::move(name.text), std::move(guid.text), std::move(url.text)});
  }
};

struct KeepNames {
  static constexpr bool kAll = false;
  static void Add(std::vector<std::string>& list, TextValue& name, TextValue&, TextValue&) {
    list.push_back(std::move(name.text));
  }
};

// One element of "Items": an object (or null, an empty item); `bad` when it is
// something else or a field has the wrong type.
template <class Keep, class List>
bool readItem(json::Scanner& in, List& list, bool& bad) {
  TextValue name, guid, url;
  if (in.Peek() == json::Scanner::Kind::kNull) {
    Keep::Add(list, name, guid, url);
    return in.ReadNull();
  }
  if (in.Peek() != json::Scanner::Kind::kObject) {
    bad = true;
    return in.Skip();
  }
  MemberPick pickName("Name"), pickGUID("GUID"), pickURL("URL");
  auto readOther = Keep::kAll ? readText : checkText;
  bool ok = in.ReadObject([&](const std::string& key) {
    if (pickName.Takes(key)) return readText(in, name);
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
bool readItems(json::Scanner& in, std::optional<List>& items, bool& bad) {
  items.reset();
  bad = false;
  switch (in.Peek()) {
    case json::Scanner::Kind::kNull:
      return in.ReadNull();
    case json::Scanner::Kind::kArray:
      items.emplace();
      return in.ReadArray([&] { return readItem<Keep>(in, *items, bad); });
    default:
      bad = true;
      return in.Skip();
  }
}

// Read in one pass without building a tree: a completion answers from a list
// of thousands of names on every Tab press.
template <class Keep, class List>
std::optional<CacheContent<List>> decode(std::string_view text) {
  json::Scanner in(text);
  CacheContent<List> entry;
  if (in.Peek() == json::Scanner::Kind::kNull) {
    if (!in.ReadNull() || !in.AtEnd()) return std::nullopt;
    return entry;
  }
  MemberPick pickItems("Items"), pickExpires("Expires");
  bool itemsBad = false;
  TextValue expires;
  bool ok = in.ReadObject([&](const std::string& key) {
    if (pickItems.Takes(key)) return readItems<Keep>(in, entry.Items, itemsBad);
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
  return decode<KeepItems, ItemList>(text);
}

std::optional<CacheNames> DecodeCacheNames(std::string_view text) {
  return decode<KeepNames, std::vector<std::string>>(text);
}

}  // namespace zorvit::cf
