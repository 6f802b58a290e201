#pragma once
// Writing and reading the members of the UAA's JSON records, shared by the
// client and user records. Writers leave empty values out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace zorvit::uaa {

inline void PutText(json::OrderedJson& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}

inline void PutTextList(json::OrderedJson& out, const char* key,
                        const std::vector<std::string>& value) {
  if (!value.empty()) out[key] = value;
}

inline void PutInteger(json::OrderedJson& out, const char* key, std::int64_t value) {
  if (value != 0) out[key] = value;
}

inline void PutBool(json::OrderedJson& out, const char* key, bool value) {
  if (value) out[key] = true;
}

// The records of the list under `key`: nothing unless it is an array; an
// element of the wrong type reads as an empty record.
template <class Record, class Read>
std::optional<std::vector<Record>> RecordList(const json::Json& object, std::string_view key,
                                              Read read) {
  const json::Json* list = json::Member(object, key);
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<Record> records;
  for (const json::Json& element : *list) records.push_back(read(element));
  return records;
}

}  // namespace zorvit::uaa
