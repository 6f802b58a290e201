/*
 * Recovers the exact text of each member or element of an already-parsed JSON text by scanning
 * only quotes, brackets and blanks. ForEachInside walks one container level and calls back at each
 * element start. RawMembers and RawElements use it, finding where each value ends with ValueEnd.
 * ValueEnd relies on StringEnd to step over strings, so brackets and commas inside texts never
 * count. CompactText removes blanks outside strings.
 */
#include "json/raw_text.h"

#include "json/json.h"

namespace zorvit::json {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The name that the quoted `token` stands for, as the parser reads it.
std::string NameOf(std::string_view token) {
  // A name with no backslash and only ASCII bytes reads as written. Any other name goes through
  // the parser to undo escapes, and falls back to the inner text when that parse gives no string.
  std::string_view inner = token.substr(1, token.size() >= 2 ? token.size() - 2 : 0);
  bool plain = true;
  for (char c : inner) plain = plain && c != '\\' && static_cast<unsigned char>(c) < 0x80;
  if (plain) return std::string(inner);
  std::optional<Json> name = Parse(token);
  return name && name->is_string() ? name->get<std::string>() : std::string(inner);
}

// Calls `each(start)` at the start of every element or member of the
// container whose opening bracket begins `text` (after blanks).
template <class Each>
void ForEachInside(std::string_view text, char open, Each each) {
  std::size_t at = SkipBlanks(text, 0);
  if (at >= text.size() || text[at] != open) return;
  at = SkipBlanks(text, at + 1);
  // Each callback returns the index just past its value, so nested closing brackets are never seen
  // here. The loop stops at this level's own closing bracket.
  while (at < text.size() && text[at] != '}' && text[at] != ']') {
    at = SkipBlanks(text, each(at));
    if (at < text.size() && text[at] == ',') at = SkipBlanks(text, at + 1);
  }
}

}  // namespace

std::size_t StringEnd(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      // Skips the escaped byte, so an escaped quote (\") does not end the string.
      ++at;
    } else if (text[at] == '"') {
      return at + 1;
    }
  }
  return text.size();
}

std::size_t ValueEnd(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at;
  char first = text[at];
  if (first == '"') return StringEnd(text, at);
  if (first == '{' || first == '[') {
    // The opening bracket raises depth to 1, and the bracket that brings it back to 0 ends the
    // value. For "[[1],2]", depth goes 1, 2, then 1 at the first ']' and 0 at the last, returning
    // 7. Brackets are not matched by kind, since the text was already parsed.
    int depth = 0;
    while (at < text.size()) {
      char c = text[at];
      if (c == '"') {
        at = StringEnd(text, at);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return at + 1;
      ++at;
    }
    return at;
  }
  // Numbers and literals run to the next blank, comma or closing bracket.
  while (at < text.size() && !IsBlank(text[at]) && text[at] != ',' && text[at] != ']' &&
         text[at] != '}') {
    ++at;
  }
  return at;
}

std::vector<std::pair<std::string, std::string_view>> RawMembers(std::string_view text) {
  std::vector<std::pair<std::string, std::string_view>> members;
  ForEachInside(text, '{', [&](std::size_t at) {
    std::size_t nameEnd = StringEnd(text, at);
    std::string name = NameOf(text.substr(at, nameEnd - at));
    // Steps past the blanks after the name, the colon, and the blanks before the value.
    std::size_t start = SkipBlanks(text, SkipBlanks(text, nameEnd) + 1);  // past the colon
    std::size_t end = ValueEnd(text, start);
    members.emplace_back(std::move(name), text.substr(start, end - start));
    return end;
  });
  return members;
}

std::vector<std::string_view> RawElements(std::string_view text) {
  std::vector<std::string_view> elements;
  ForEachInside(text, '[', [&](std::size_t at) {
    std::size_t end = ValueEnd(text, at);
    elements.push_back(text.substr(at, end - at));
    return end;
  });
  return elements;
}

std::string CompactText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = SkipBlanks(text, 0);
  std::size_t end = ValueEnd(text, at);
  // Strings are copied whole, escapes included, and blanks elsewhere are dropped. For example, {
  // "a b" : 1 } becomes {"a b":1}.
  while (at < end) {
    if (text[at] == '"') {
      std::size_t close = StringEnd(text, at);
      out.append(text.substr(at, close - at));
      at = close;
    } else {
      if (!IsBlank(text[at])) out += text[at];
      ++at;
    }
  }
  return out;
}

}  // namespace zorvit::json
