/*
 * Lists records narrowed to chosen members and returns them as JSON that keeps numbers exactly as
 * the server wrote them. ListMembers adds the key to the requested attributes when it is missing
 * and reads pages through ReadPages. It rebuilds each record from its received text with
 * AsReceived, then drops the added key again. AsReceived checks once that the text parses, then
 * FromParsedText walks objects and arrays through their raw member texts.
 */
#include "uaa/scim_members.h"

#include <algorithm>
#include <utility>

#include "json/raw_text.h"

namespace zorvit::uaa {

namespace {

// The value `text` holds, which has been parsed once already: objects and
// arrays rebuilt from their members' texts, numbers kept as their text.
json::OrderedJson FromParsedText(std::string_view text) {
  // Leading whitespace is skipped to find the character that decides the kind; blank text gives
  // '\0' and falls to the parse at the end.
  std::size_t first = text.find_first_not_of(" \t\r\n");
  char c = first == std::string_view::npos ? '\0' : text[first];
  if (c == '{') {
    json::OrderedJson object = json::OrderedJson::object();
    // Members are assigned by name, so a name that repeats ends with its last value.
    for (const auto& [name, member] : json::RawMembers(text)) object[name] = FromParsedText(member);
    return object;
  }
  if (c == '[') {
    json::OrderedJson array = json::OrderedJson::array();
    for (std::string_view element : json::RawElements(text)) {
      array.push_back(FromParsedText(element));
    }
    return array;
  }
  // A double would write 1.50 as 1.5 and a large whole number in exponent form.
  if (c == '-' || (c >= '0' && c <= '9')) return json::RawValue(json::CompactText(text));
  // Strings, true, false and null are parsed normally; text that does not parse becomes null.
  return json::ParseOrdered(text).value_or(nullptr);
}

}  // namespace

json::OrderedJson AsReceived(std::string_view text) {
  // The whole text is parsed once up front, so the raw walks in FromParsedText only see
  // well-formed JSON.
  if (!json::ParseOrdered(text)) return nullptr;
  return FromParsedText(text);
}

base::Result<std::optional<std::vector<json::OrderedJson>>> ListMembers(Scim& scim,
                                                                        const std::string& path,
                                                                        std::string_view key,
                                                                        const ListRange& range,
                                                                        const ListQuery& query) {
  ListQuery asked = query;
  // The key is added only when absent. With attributes {active} and key id the request asks for
  // active,id. With {id,active} nothing is added and id stays in each record.
  bool keyAdded =
      std::find(query.attributes.begin(), query.attributes.end(), key) == query.attributes.end();
  if (keyAdded) asked.attributes.emplace_back(key);
  std::vector<json::OrderedJson> records;
  base::Result<bool> listed = ReadPages(
      scim, path, range,
      [&](const json::OrderedJson& value, std::string_view text) {
        // An entry received without text keeps its parsed value.
        json::OrderedJson record = text.empty() ? value : AsReceived(text);
        // Only objects lose the added key; any other record is kept whole.
        if (keyAdded && record.is_object()) record.erase(std::string(key));
        records.push_back(std::move(record));
      },
      asked);
  if (!listed) return base::Error{listed.error()};
  // ReadPages' false, meaning no resources in the first answer, becomes no list, which differs
  // from an empty one.
  if (!*listed) return std::optional<std::vector<json::OrderedJson>>();
  return std::optional<std::vector<json::OrderedJson>>(std::move(records));
}

}  // namespace zorvit::uaa
