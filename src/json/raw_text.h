#pragma once
// The text of the values inside a JSON text as it was received, for values
// that must go back exactly as they came (a number no double holds, an escape
// no string holds). The text given has been parsed already: these walk its
// structure without judging it again.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvit::json {

// The index just past the JSON string whose opening quote is at `at`, or the
// end of `text` when the string never closes.
std::size_t StringEnd(std::string_view text, std::size_t at);

// The index just past the JSON value that starts at `at`; a value cut short
// runs to the end of `text`.
std::size_t ValueEnd(std::string_view text, std::size_t at);

// The members of the object `text`, in the order written: each name as it
// reads (escapes undone as the parser undoes them) and the text of its value.
// Empty when `text` is not an object.
std::vector<std::pair<std::string, std::string_view>> RawMembers(std::string_view text);

// The texts of the elements of the array `text`; empty when it is not an array.
std::vector<std::string_view> RawElements(std::string_view text);

// The text of the value that `text` holds, without the blanks between its
// tokens (the content of its texts untouched), so that a body stays compact.
std::string CompactText(std::string_view text);

}  // namespace zorvit::json
