#pragma once
// Mends the content that a strict JSON parser refuses as a whole, so that only
// the value holding it suffers: the rest of an answer stays readable.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvit::json {

struct RepairedText {
  // The text to parse: bytes that are not UTF-8 and lone UTF-16 surrogate
  // escapes ("\ud800" without its pair) read as U+FFFD, and numbers beyond a
  // double's range written as 0.
  std::string text;
  // For each number beyond range: its place among the text's numbers
  // (0-based, in reading order) and the infinity of its sign, which the tree
  // holds instead, so that the value reads as no field's type.
  std::vector<std::pair<std::size_t, double>> overflowing;
  // Nesting deeper than anything a peer sends: the text is not read at all.
  bool tooDeep = false;
};

RepairedText Repair(std::string_view text);

}  // namespace zorvit::json
