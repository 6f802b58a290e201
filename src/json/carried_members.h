#pragma once
// Records read leniently from a peer's JSON object, and the members they do
// not hold as read: members no field reads, and members whose value is not of
// the type their field reads. Writing such a record back appends those members
// as they were read, so that a read, a change and a write lose nothing of the
// peer's record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace zorvit::json {

class CarriedMembers {
 public:
  CarriedMembers() = default;

  // Notes what the record's own members are written as right after reading,
  // so that Append can tell a field changed since from one left alone.
  void Settle(const OrderedJson& written);

  // `written` (the record's own members) followed by the carried members in
  // the order read, each as its text was received when that is known. A
  // member read with an unexpected type stands in for its field as long as
  // the field is written as it was after reading; a list that has since only
  // grown at its end goes as read with the new elements after; once the
  // field changed otherwise, the field's new value is sent instead.
  OrderedJson Append(OrderedJson written) const;

 private:
  friend class LenientReader;

  struct Carried {
    std::string key;  // as read
    OrderedJson value;
    // The value's text as received, without blanks; empty when not known.
    std::string text;
    // The field that reads the member with another type; empty when none does.
    std::string field;
    // What the field was written as right after reading; none when left out.
    std::optional<OrderedJson> settled;
  };
  // The list read as `member`, with the elements `now` adds after it.
  static OrderedJson GrownAsRead(const Carried& member, const OrderedJson& now);

  std::vector<Carried> members_;
};

// Reads the fields of a record from a JSON object the lenient way (a member
// of the wrong type reads as the zero value) and keeps what is not read as it
// stands for CarriedMembers. Members are matched as Member matches them.
class LenientReader {
 public:
  // `text` is the object's JSON text as received, when known: the members
  // carried then go back as that text holds them (numbers no double holds,
  // escapes no string holds), not as the parsed value would be written.
  explicit LenientReader(const OrderedJson& object, std::string_view text = {})
      : object_(object), text_(text) {}

  std::string Text(std::string_view key);
  std::int64_t Integer(std::string_view key);
  bool Boolean(std::string_view key);
  // None when the member is missing or no boolean.
  std::optional<bool> OptionalBoolean(std::string_view key);
  // An element that is no text reads as "".
  std::vector<std::string> TextList(std::string_view key);

  // The member read by `read(value, text)`, or the empty record when it is missing.
  template <class Record, class Read>
  Record Object(std::string_view key, Read read) {
    const OrderedJson* value = Take(key, IsObject);
    return value ? read(*value, TextOf(value)) : Record{};
  }

  // The records of the list under `key`, each read by `read(value, text)`:
  // nothing unless it is an array; an element that is no object reads as the
  // empty record.
  template <class Record, class Read>
  std::optional<std::vector<Record>> ObjectList(std::string_view key, Read read) {
    const OrderedJson* list = Take(key, IsObjectList);
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<std::string_view> texts = ElementTexts(*list);
    std::vector<Record> records;
    for (std::size_t i = 0; i < list->size(); ++i) {
      records.push_back(read((*list)[i], i < texts.size() ? texts[i] : std::string_view()));
    }
    return records;
  }

  // The object's members, in read order, that were not read as they stand.
  CarriedMembers Carried() const;

 private:
  using Expected = bool (*)(const OrderedJson& value);
  static bool IsObject(const OrderedJson& value);
  static bool IsObjectList(const OrderedJson& value);

  // The member `key` (null when missing), noted as read by a field expecting `expected`.
  const OrderedJson* Take(std::string_view key, Expected expected);
  // The text received for the member `value` of the object; empty when not known.
  std::string_view TextOf(const OrderedJson* value) const;
  // The texts received for the elements of `list`, a member of the object.
  std::vector<std::string_view> ElementTexts(const OrderedJson& list) const;

  struct Taken {
    const OrderedJson* value;
    std::string field;
    bool asRead;
  };
  const OrderedJson& object_;
  std::string_view text_;
  std::vector<Taken> taken_;
};

}  // namespace zorvit::json
