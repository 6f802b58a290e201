#pragma once
// Flag syntax: "-name" or "--name" for every name; a text or number flag takes
// the next word or "=value"; a switch may take "=true"/"=false"; "--" ends the
// flags and is dropped; parsing stops at the first word that is not a flag.

#include <optional>
#include <string>
#include <vector>

#include "cli/context.h"

namespace zorvit::cli {

struct ParsedFlags {
  FlagSet flags;
  std::vector<std::string> args;
  // "flag provided but not defined: -x" and the other syntax failures.
  std::optional<std::string> failure;
  // "Cannot use two forms of the same flag: a admin-secret".
  std::optional<std::string> twoForms;
};

ParsedFlags ParseFlags(const std::vector<Flag>& flags, const std::vector<std::string>& words);

// A leaf command's words with the flags moved to the front: from the first word
// that begins with "-" (a lone "-" does not count) up to the first "--", then
// the words before it, then the "--" and everything after it.
std::vector<std::string> RearrangeLeafWords(const std::vector<std::string>& words);

}  // namespace zorvit::cli
