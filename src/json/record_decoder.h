#pragma once
// Reads a JSON object into a record the way zorvit reads every JSON it is
// given: members matched without regard to case, a missing or null member
// leaves its field untouched, and a member of the wrong type fails the whole
// value (the first such fault is kept as the error text).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json.h"

namespace zorvit::json {

class RecordDecoder {
 public:
  // `what` names the record in the error when `value` is neither an object nor null.
  RecordDecoder(const json::Json& value, std::string_view what);

  // Fills `out` from a text member.
  void Text(std::string_view key, std::string& out);
  // Fills `out` from a whole-number member.
  void Integer(std::string_view key, std::int64_t& out);
  // Fills `out` from a boolean member.
  void Bool(std::string_view key, bool& out);
  // Fills `out` from an array of texts (a null element reads as "").
  void TextList(std::string_view key, std::vector<std::string>& out);
  // The member, or nothing when it is missing or null.
  const json::Json* Find(std::string_view key) const;
  // Records that member `key` is not a `want`.
  void Fail(std::string_view key, std::string_view want, const json::Json& got);
  // Records an error found while decoding a nested value.
  void Fail(const base::Status& error);

  // The first fault, or none.
  const base::Status& Error() const { return error_; }

 private:
  const json::Json& value_;
  base::Status error_;
};

}  // namespace zorvit::json
