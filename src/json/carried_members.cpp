#include "json/carried_members.h"

#include <algorithm>
#include <utility>

namespace zorvit::json {
namespace {

bool isText(const OrderedJson& value) {
  return value.is_string();
}

bool isBoolean(const OrderedJson& value) {
  return value.is_boolean();
}

bool isTextList(const OrderedJson& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), isText);
}

std::optional<OrderedJson> memberOf(const OrderedJson& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return *it;
}

}  // namespace

void CarriedMembers::Settle(const OrderedJson& written) {
  for (Carried& member : members_) {
    if (!member.field.empty()) member.settled = memberOf(written, member.field);
  }
}

OrderedJson CarriedMembers::Append(OrderedJson written) const {
  for (const Carried& member : members_) {
    if (!member.field.empty()) {
      std::optional<OrderedJson> now = memberOf(written, member.field);
      if (now != member.settled) continue;  // changed since reading: the new value goes
      if (now) written.erase(member.field);
    }
    written[member.key] = member.value;
  }
  return written;
}

std::string LenientReader::Text(std::string_view key) {
  take(key, isText);
  return String(object_, key);
}

std::int64_t LenientReader::Integer(std::string_view key) {
  take(key, [](const OrderedJson& value) { return IsInt64(value); });
  return Int(object_, key);
}

bool LenientReader::Boolean(std::string_view key) {
  take(key, isBoolean);
  return Bool(object_, key);
}

std::vector<std::string> LenientReader::TextList(std::string_view key) {
  take(key, isTextList);
  return StringList(object_, key);
}

CarriedMembers LenientReader::Carried() const {
  CarriedMembers carried;
  if (!object_.is_object()) return carried;
  for (auto it = object_.begin(); it != object_.end(); ++it) {
    auto taken =
        std::find_if(taken_.begin(), taken_.end(), [&](const Taken& t) { return t.value == &*it; });
    if (taken != taken_.end() && taken->asRead) continue;
    carried.members_.push_back(
        {it.key(), *it, taken != taken_.end() ? taken->field : std::string(), std::nullopt});
  }
  return carried;
}

bool LenientReader::isObject(const OrderedJson& value) {
  return value.is_object();
}

bool LenientReader::isObjectList(const OrderedJson& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), isObject);
}

const OrderedJson* LenientReader::take(std::string_view key, Expected expected) {
  const OrderedJson* value = Member(object_, key);
  if (value) taken_.push_back({value, std::string(key), expected(*value)});
  return value;
}

}  // namespace zorvit::json
