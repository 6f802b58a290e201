#pragma once
// Small text helpers shared by every layer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvit::base {

// `text` without leading and trailing white space (space, tab, CR, LF, VT, FF).
std::string TrimSpace(std::string_view text);

// `text` split at every occurrence of `separator` (an empty text gives one empty part).
std::vector<std::string> Split(std::string_view text, std::string_view separator);

std::string Join(const std::vector<std::string>& parts, std::string_view separator);

std::string ToLower(std::string_view text);
bool EqualFold(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Boolean text as the command line and the environment accept it: "1", "t",
// "T", "TRUE", "true", "True" and their false forms; nothing for any other text.
std::optional<bool> ParseBool(std::string_view text);

// The environment variable's value, or the empty text when unset.
std::string GetEnv(const char* name);

}  // namespace zorvit::base
