#pragma once
// The encoding of uaac.json: one JSON array of targets, indented two spaces,
// keys of a record in a fixed order and empty values left out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uaac/targets.h"

namespace zorvit::uaac {

// The whole file's text: "[]" for no targets, and no line feed at the end.
std::string EncodeTargets(const std::vector<Target>& targets);

// The targets of `text`; nothing when it is not a JSON array of target objects
// or a member has the wrong type (such a file is not used at all).
std::optional<std::vector<Target>> DecodeTargets(std::string_view text);

}  // namespace zorvit::uaac
