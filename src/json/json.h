#pragma once
// The thin layer over nlohmann::json that the peers' formats need: member
// look-up without regard to case (the way zorvit reads every JSON it is
// given), lenient typed reads, and encodings byte-for-byte as zorvit's
// files and messages fix them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zorvit::json {

using Json = nlohmann::json;
// Objects whose members keep the order they were added in (records with a fixed key order).
using OrderedJson = nlohmann::ordered_json;

// The member of `object` named `key`: an exact match first (the last one
// read when the text repeats it), else among the members equal to `key`
// without regard to case the one whose name is least in byte order, whatever
// order the object keeps. Every reader of member names follows this rule.
// Null when `object` is not an object or has no such member.
template <class J>
const J* Member(const J& object, std::string_view key);

// Lenient reads: the member's value when it has the right type, else the zero value.
template <class J>
std::string String(const J& object, std::string_view key);
template <class J>
std::int64_t Int(const J& object, std::string_view key);
template <class J>
bool Bool(const J& object, std::string_view key);
// A list of texts: empty when the member is no array; an element that is no text reads as "".
template <class J>
std::vector<std::string> StringList(const J& object, std::string_view key);

// Whether `value` is a whole number that fits a signed 64-bit integer (what Int takes).
template <class J>
bool IsInt64(const J& value);

// Parses `text` as exactly one JSON value (blanks around it allowed); nothing
// when it is not valid JSON or more follows the value. Bad content spoils only
// the value holding it: bytes that are not UTF-8 and lone UTF-16 surrogate
// escapes read as U+FFFD, and a number beyond a double's range reads as an
// infinity, which no lenient or strict read takes for a whole number or a
// text (and which encodes as null).
std::optional<Json> Parse(std::string_view text);

// As Parse, with the members of every object kept in the order they were read.
std::optional<OrderedJson> ParseOrdered(std::string_view text);

// As Parse, with the parser's message (without its library tag) when it fails.
base::Result<Json> ParseOrError(std::string_view text);

// Parses the first JSON value of `text` (what follows it is ignored) as Parse
// does; nothing when `text` does not start with a JSON value.
std::optional<Json> ParseFirst(std::string_view text);

// A copy of `value` with every whole number turned into a real number, as a
// reader that holds all numbers as doubles sees it (1000000 then encodes as 1e+06).
Json WithRealNumbers(Json value);

// A value that Encode and EncodeIndent write as `text` itself, unchecked:
// for a value sent back exactly as it was received. Nothing reads it as
// anything else.
OrderedJson RawValue(std::string text);
// The text of a RawValue; none for any other value.
std::optional<std::string_view> RawText(const OrderedJson& value);

// Compact encoding: no blanks, object members in the value's own order ("<",
// ">", "&", U+2028 and U+2029 written as \u escapes).
std::string Encode(const Json& value);
std::string Encode(const OrderedJson& value);

// Indented encoding: `indent` per level, one member or element per line, ": "
// between key and value, "{}" and "[]" for empty containers; escapes as Encode.
std::string EncodeIndent(const Json& value, std::string_view indent);
std::string EncodeIndent(const OrderedJson& value, std::string_view indent);

// `text` as the content of a JSON string, for a text placed between quotation
// marks in a hand-written body: '"', '\\' and control characters escaped, every
// other byte copied unchanged.
std::string EscapeStringContent(std::string_view text);

}  // namespace zorvit::json
