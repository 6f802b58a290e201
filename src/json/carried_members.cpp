/*
 * Reads a record's fields leniently from a JSON object and keeps what the reads did not hold as
 * received. Every LenientReader getter goes through Take, which notes the member's address, the
 * field name and whether the member's type matched. Carried, called after all reads, gathers the
 * unread and mismatched members with their received text. The writer then calls Settle with the
 * fields as first written, and later calls Append, which compares the fields with what Settle
 * noted to decide, field by field, whether the carried member or the new value goes out.
 */
#include "json/carried_members.h"

#include <algorithm>
#include <utility>

#include "json/raw_text.h"

namespace zorvit::json {
namespace {

bool IsText(const OrderedJson& value) {
  return value.is_string();
}

bool IsBoolean(const OrderedJson& value) {
  return value.is_boolean();
}

bool IsTextList(const OrderedJson& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), IsText);
}

std::optional<OrderedJson> MemberOf(const OrderedJson& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return *it;
}

// Whether the list `now` is `before` with elements added at its end.
bool OnlyGrew(const std::optional<OrderedJson>& before, const std::optional<OrderedJson>& now) {
  // For example, before [a,b] and now [a,b,c] give true, while now [a,b] or [a,x,c] gives false,
  // as does either side being missing or not an array.
  if (!before || !now || !before->is_array() || !now->is_array()) return false;
  if (now->size() <= before->size()) return false;
  return std::equal(before->begin(), before->end(), now->begin());
}

}  // namespace

void CarriedMembers::Settle(const OrderedJson& written) {
  for (Carried& member : members_) {
    if (!member.field.empty()) member.settled = MemberOf(written, member.field);
  }
}

// Members that no field read are appended as read. For a member some field read, a field that now
// differs from what Settle noted drops the carried member and keeps its new value, apart from the
// grown-list case. A field that is unchanged has its own output erased, so only the carried member
// goes out.
OrderedJson CarriedMembers::Append(OrderedJson written) const {
  for (const Carried& member : members_) {
    if (!member.field.empty()) {
      std::optional<OrderedJson> now = MemberOf(written, member.field);
      if (now != member.settled) {
        // Elements that read as another type stay as they came when the
        // list only grew: a client's authorities keep an element that is
        // no text rather than turning it into "".
        if (OnlyGrew(member.settled, now) && member.value.is_array() &&
            member.value.size() == member.settled->size()) {
          written[member.field] = GrownAsRead(member, *now);
        }
        continue;  // otherwise changed since reading: the new value goes
      }
      if (now) written.erase(member.field);
    }
    written[member.key] = member.text.empty() ? member.value : RawValue(member.text);
  }
  return written;
}

// For example, take ["a",5] read as ["a",""] by TextList and now ["a","","b"]: the list goes out
// as "a" and 5 from the received text, followed by "b". When the element texts do not line up, the
// parsed read value is used instead.
OrderedJson CarriedMembers::GrownAsRead(const Carried& member, const OrderedJson& now) {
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
  Take(key, IsText);
  return String(object_, key);
}

std::int64_t LenientReader::Integer(std::string_view key) {
  // A lambda is used because IsInt64 is a template; since it captures nothing, it converts to
  // Expected.
  Take(key, [](const OrderedJson& value) { return IsInt64(value); });
  return Int(object_, key);
}

bool LenientReader::Boolean(std::string_view key) {
  Take(key, IsBoolean);
  return Bool(object_, key);
}

std::optional<bool> LenientReader::OptionalBoolean(std::string_view key) {
  const OrderedJson* value = Take(key, IsBoolean);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::vector<std::string> LenientReader::TextList(std::string_view key) {
  Take(key, IsTextList);
  return StringList(object_, key);
}

// Members are matched to reads by address, and a member that was read more than once is judged by
// its first read.
CarriedMembers LenientReader::Carried() const {
  CarriedMembers carried;
  if (!object_.is_object()) return carried;
  for (auto it = object_.begin(); it != object_.end(); ++it) {
    auto taken =
        std::find_if(taken_.begin(), taken_.end(), [&](const Taken& t) { return t.value == &*it; });
    if (taken != taken_.end() && taken->asRead) continue;
    std::string_view text = TextOf(&*it);
    carried.members_.push_back({it.key(), *it, text.empty() ? std::string() : CompactText(text),
                                taken != taken_.end() ? taken->field : std::string(),
                                std::nullopt});
  }
  return carried;
}

std::string_view LenientReader::TextOf(const OrderedJson* value) const {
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

std::vector<std::string_view> LenientReader::ElementTexts(const OrderedJson& list) const {
  std::vector<std::string_view> texts = RawElements(TextOf(&list));
  if (texts.size() != list.size()) return {};
  return texts;
}

bool LenientReader::IsObject(const OrderedJson& value) {
  return value.is_object();
}

bool LenientReader::IsObjectList(const OrderedJson& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), IsObject);
}

// Even a member of the wrong type is recorded, so that Carried can keep it; a missing member
// leaves no record.
const OrderedJson* LenientReader::Take(std::string_view key, Expected expected) {
  const OrderedJson* value = Member(object_, key);
  if (value) taken_.push_back({value, std::string(key), expected(*value)});
  return value;
}

}  // namespace zorvit::json
