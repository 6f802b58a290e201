/*
 * Fills record fields from a parsed JSON object. Each typed reader looks its member up through
 * Find, which gives nothing for a non-object value, a missing member or a JSON null, leaving the
 * field as it was. A member of the wrong type goes to Fail, which keeps only the first fault.
 * Later reads still run but never replace that error.
 */
#include "json/record_decoder.h"

#include <cstdint>
#include <utility>

#include "base/format.h"

namespace zorvit::json {

RecordDecoder::RecordDecoder(const json::Json& value, std::string_view what) : value_(value) {
  // Null counts as an empty record: Find then answers nothing for every key.
  if (!value.is_object() && !value.is_null()) {
    error_ = base::Error{base::Sprintf("cannot decode %s from a JSON %s", what, value.type_name())};
  }
}

void RecordDecoder::Text(std::string_view key, std::string& out) {
  const json::Json* member = Find(key);
  if (!member) return;
  if (member->is_string()) {
    out = member->get<std::string>();
  } else {
    Fail(key, "text", *member);
  }
}

void RecordDecoder::Integer(std::string_view key, std::int64_t& out) {
  const json::Json* member = Find(key);
  if (!member) return;
  if (IsInt64(*member)) {
    out = member->get<std::int64_t>();
  } else {
    Fail(key, "whole number", *member);
  }
}

void RecordDecoder::Bool(std::string_view key, bool& out) {
  const json::Json* member = Find(key);
  if (!member) return;
  if (member->is_boolean()) {
    out = member->get<bool>();
  } else {
    Fail(key, "boolean", *member);
  }
}

void RecordDecoder::TextList(std::string_view key, std::vector<std::string>& out) {
  const json::Json* member = Find(key);
  if (!member) return;
  if (!member->is_array()) return Fail(key, "array", *member);
  // The list is built apart, so `out` is replaced only when every element is null or text. A bad
  // element leaves it unchanged.
  std::vector<std::string> list;
  for (const json::Json& element : *member) {
    if (element.is_null()) {
      list.emplace_back();
    } else if (element.is_string()) {
      list.push_back(element.get<std::string>());
    } else {
      return Fail(key, "array of texts", *member);
    }
  }
  out = std::move(list);
}

const json::Json* RecordDecoder::Find(std::string_view key) const {
  if (!value_.is_object()) return nullptr;
  const json::Json* member = json::Member(value_, key);
  // A null member is treated as absent.
  return member && !member->is_null() ? member : nullptr;
}

void RecordDecoder::Fail(std::string_view key, std::string_view want, const json::Json& got) {
  // Only the first fault is recorded; later ones are dropped.
  if (error_.ok()) {
    error_ = base::Error{
        base::Sprintf("cannot decode %q: want %s, got a JSON %s", key, want, got.type_name())};
  }
}

void RecordDecoder::Fail(const base::Status& error) {
  // An ok status passed in changes nothing.
  if (error_.ok() && !error.ok()) error_ = error;
}

}  // namespace zorvit::json
