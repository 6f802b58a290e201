#pragma once
// A forward reader of one JSON text that decodes only what its caller asks
// for and checks the rest while skipping it: for large files of a known shape,
// where building the whole tree would cost far more than the work itself.
// It accepts exactly what a strict parser accepts (UTF-8 only, no trailing
// content), except that numbers are checked for their form, not their range.
//
//   Scanner in(text);
//   bool ok = in.ReadObject([&](const std::string& key) {
//     return key == "name" ? in.ReadString(name) : in.Skip();
//   }) && in.AtEnd();

#include <string>
#include <string_view>

namespace zorvit::json {

class Scanner {
 public:
  enum class Kind { kObject, kArray, kString, kNumber, kLiteral, kNull, kEnd, kInvalid };

  explicit Scanner(std::string_view text) : text_(text) {}

  // The kind of the next value, after any blanks (null is told apart from the
  // other literals); nothing is consumed.
  Kind Peek();
  // Reads a text value; false when the next value is no text or is malformed.
  bool ReadString(std::string& out);
  // Reads `null`; false when the next value is something else.
  bool ReadNull();
  // Reads an object, calling `member(key)` for each member; `member` must
  // consume the value (a Read or Skip) and return whether that worked.
  template <class Member>
  bool ReadObject(Member member);
  // Reads an array, calling `element()` for each element, which must consume it.
  template <class Element>
  bool ReadArray(Element element);
  // Consumes any one value, checking its form.
  bool Skip();
  // Whether only blanks are left.
  bool AtEnd();
  // The text not read yet.
  std::string_view Rest() const { return text_.substr(at_); }

 private:
  // Reads a text value into `out`, or only checks it when `out` is null.
  bool ReadOrSkipString(std::string* out);
  // Read a multi-byte UTF-8 sequence or an escape inside a string, appending
  // what it stands for to `out` when set.
  bool ReadRune(std::string* out);
  bool ReadEscape(std::string* out);
  void SkipBlanks();
  bool Consume(char c);
  bool SkipNumber();
  bool SkipLiteral(std::string_view word);
  bool Fail() {
    failed_ = true;
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

template <class Member>
bool Scanner::ReadObject(Member member) {
  if (failed_ || Peek() != Kind::kObject) return Fail();
  ++at_;
  std::string key;
  if (Consume('}')) return true;
  do {
    if (!ReadString(key) || !Consume(':') || !member(key)) return Fail();
  } while (Consume(','));
  return Consume('}') || Fail();
}

template <class Element>
bool Scanner::ReadArray(Element element) {
  if (failed_ || Peek() != Kind::kArray) return Fail();
  ++at_;
  if (Consume(']')) return true;
  do {
    if (!element()) return Fail();
  } while (Consume(','));
  return Consume(']') || Fail();
}

}  // namespace zorvit::json
