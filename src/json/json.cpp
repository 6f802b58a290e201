#include "json/json.h"

#include <sstream>

#include "base/strings.h"
#include "json/utf8.h"

namespace zorvit::json {

const Json* Member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto exact = object.find(std::string(key));
  if (exact != object.end()) return &*exact;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (base::EqualFold(it.key(), key)) return &*it;
  }
  return nullptr;
}

std::string String(const Json& object, std::string_view key) {
  const Json* value = Member(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::int64_t Int(const Json& object, std::string_view key) {
  const Json* value = Member(object, key);
  if (!value) return 0;
  if (value->is_number_unsigned()) {
    // Beyond the signed range the number does not fit the field: it reads as zero.
    auto number = value->get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(number);
  }
  return value->is_number_integer() ? value->get<std::int64_t>() : 0;
}

bool Bool(const Json& object, std::string_view key) {
  const Json* value = Member(object, key);
  return value && value->is_boolean() && value->get<bool>();
}

std::vector<std::string> StringList(const Json& object, std::string_view key) {
  std::vector<std::string> list;
  const Json* value = Member(object, key);
  if (!value || !value->is_array()) return list;
  for (const Json& element : *value) {
    list.push_back(element.is_string() ? element.get<std::string>() : std::string());
  }
  return list;
}

namespace {

// Nesting deeper than this is refused: encoding such a value again would
// recurse once per level, and no peer of this system sends anything like it.
constexpr int kMaxDepth = 10000;

}  // namespace

bool NestedTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::optional<Json> ParseFirst(std::string_view text) {
  if (NestedTooDeep(text)) return std::nullopt;
  // The stream form of the parser stops after the first complete value.
  std::istringstream in{ReplaceInvalidUTF8(text)};
  Json value;
  try {
    in >> value;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  return value;
}

std::optional<Json> Parse(std::string_view text) {
  if (NestedTooDeep(text)) return std::nullopt;
  // Bytes that are not UTF-8 read as U+FFFD instead of failing the whole text.
  Json value = Json::parse(ReplaceInvalidUTF8(text), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

namespace {

void makeNumbersReal(Json& value) {
  if (value.is_number()) {
    value = value.get<double>();
  } else if (value.is_structured()) {
    for (Json& element : value) makeNumbersReal(element);
  }
}

}  // namespace

Json WithRealNumbers(Json value) {
  makeNumbersReal(value);
  return value;
}

}  // namespace zorvit::json
