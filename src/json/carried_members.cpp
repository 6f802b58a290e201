#include "json/carried_members.h"

#include <algorithm>
#include <utility>

#include "json/raw_text.h"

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

// Whether the list `now` is `before` with elements added at its end.
bool onlyGrew(const std::optional<OrderedJson>& before, const std::optional<OrderedJson>& now) {
  if (!before || !now || !before->is_array() || !now->is_array()) return false;
  if (now->size() <= before->size()) return false;
  return std::equal(before->begin(), before->end(), now->begin());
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
      if (now != member.settled) {
        // Elements that read as another type stay as they came when the
        // list only grew: a client's authorities keep an element that is
        // no text rather than turning it into "".
        if (onlyGrew(member.settled, now) && member.value.is_array() &&
            member.value.size() == member.settled->size()) {
          written[member.field] = grownAsRead(member, *now);
        }
        continue;  // otherwise changed since reading: the new value goes
      }
      if (now) written.erase(member.field);
    }
    written[member.key] = member.text.empty() ? member.value : RawValue(member.text);
  }
  return written;
}

OrderedJson CarriedMembers::grownAsRead(const Carried& member, const OrderedJson& now) {
  OrderedJson list = OrderedJson::array();
  std::vector<std::string_view> texts = RawElements(member.text);
  if (!member.text.empty() && texts.size() == member.value.size()) {
    for (std::string_view text : texts) list.push_back(RawValue(std::string(text)));
  } else {
    list = member.value;
  }
  for (std::size_t i = member.value.size(); i < now.size(); ++i) list.push_back(now[i]);
  return list;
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

std::optional<bool> LenientReader::OptionalBoolean(std::string_view key) {
  const OrderedJson* value = take(key, isBoolean);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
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
    std::string_view text = textOf(&*it);
    carried.members_.push_back({it.key(), *it, text.empty() ? std::string() : CompactText(text),
                                taken != taken_.end() ? taken->field : std::string(),
                                std::nullopt});
  }
  return carried;
}

std::string_view LenientReader::textOf(const OrderedJson* value) const {
  if (text_.empty() || !object_.is_object()) return {};
  for (auto it = object_.begin(); it != object_.end(); ++it) {
    if (&*it != value) continue;
    // A name written twice holds the value read last, as the parsed object does.
    auto members = RawMembers(text_);
    for (auto member = members.rbegin(); member != members.rend(); ++member) {
      if (member->first == it.key()) return member->second;
    }
    return {};
  }
  return {};
}

std::vector<std::string_view> LenientReader::elementTexts(const OrderedJson& list) const {
  std::vector<std::string_view> texts = RawElements(textOf(&list));
  if (texts.size() != list.size()) return {};
  return texts;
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
