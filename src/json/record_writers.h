#pragma once
// Writing the members of the UAA's JSON records, shared by the client and
// user records. Writers leave empty values out.

#include <cstdint>
#include <string>
#include <vector>

#include "json/json.h"

namespace zorvit::json {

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

}  // namespace zorvit::json
