/*
 * Lets a Scanner-based reader follow the tree's rules: MemberPick is fed each key in order, and a
 * member's value is kept whenever Takes returns true.
 */
#include "json/scanned_fields.h"

#include "base/strings.h"

namespace zorvit::json {

bool MemberPick::Takes(const std::string& key) {
  if (key == name_) {
    exact_ = true;
    return true;
  }
  // Once an exact match is seen, no case-folded name displaces it. For name "id", keys "ID" then
  // "Id" keep "ID", since 'D' sorts before 'd'.
  if (exact_ || !base::EqualFold(key, name_)) return false;
  if (picked_ && key > best_) return false;
  picked_ = true;
  best_ = key;
  return true;
}

bool ReadText(Scanner& in, ScannedText& out) {
  out = ScannedText{};
  switch (in.Peek()) {
    case Scanner::Kind::kString:
      out.isText = true;
      return in.ReadString(out.text);
    case Scanner::Kind::kNull:
      return in.ReadNull();
    default:
      // A wrong-typed value is still skipped, so the scanner moves past it.
      out.bad = true;
      return in.Skip();
  }
}

bool CheckText(Scanner& in, ScannedText& out) {
  out = ScannedText{};
  Scanner::Kind kind = in.Peek();
  out.bad = kind != Scanner::Kind::kString && kind != Scanner::Kind::kNull;
  return in.Skip();
}

}  // namespace zorvit::json
