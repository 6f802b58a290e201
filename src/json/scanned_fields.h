#pragma once
// Record fields read with the Scanner by the same rules as from a parsed tree:
// which of several members with the same name counts, and texts that may be
// null or of the wrong type.

#include <string>
#include <string_view>

#include "json/scanner.h"

namespace zorvit::json {

// Decides, member by member, which one a look-up by `name` would find: an
// exact match (the last of them), else among the names equal without regard
// to case the least in byte order, as everywhere else member names are read.
class MemberPick {
 public:
  explicit MemberPick(std::string_view name) : name_(name) {}

  // Whether the member `key` replaces the one picked so far.
  bool Takes(const std::string& key);

 private:
  std::string_view name_;
  bool exact_ = false;
  bool picked_ = false;
  std::string best_;
};

// A value read where a text (or null) belongs; `bad` when it was neither.
struct ScannedText {
  std::string text;
  bool isText = false;
  bool bad = false;
};

// Reads the next value into `out`, replacing what it held; false only when
// the JSON itself is malformed.
bool ReadText(Scanner& in, ScannedText& out);
// The same, checking the value without keeping it.
bool CheckText(Scanner& in, ScannedText& out);

}  // namespace zorvit::json
