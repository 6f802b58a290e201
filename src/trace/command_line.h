#pragma once
// Command lines as the trace and the crash report show them. The rules of
// trace/redact.h apply to every word (a header given with -H, a JSON body, a
// URL with a password, "--password=X"); what only a program's own syntax
// tells (a password given as a plain argument) the layer that knows the
// program declares for it.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "trace/redact.h"

namespace zorvit::trace {

// Hides, in `words` (words[0] the program), the secrets only the program's
// own syntax tells, with HideWordFrom.
using OwnSecrets = void (*)(std::vector<std::string>& words, HiddenValues& hidden);

// Declares `rule` for the command lines of `program` (its name, as run from
// PATH or as the last part of a path).
void DeclareOwnSecrets(std::string program, OwnSecrets rule);

// `words` (words[0] the program, kept) with the program's declared secrets
// hidden, then RedactText applied to every other word; what was hidden is
// added to `hidden` when given.
std::vector<std::string> MaskCommandLine(std::vector<std::string> words,
                                         HiddenValues* hidden = nullptr);

// Replaces what follows the first `keep` bytes of `word` with kHidden and
// adds it to `hidden`; nothing when nothing follows them.
void HideWordFrom(std::string& word, std::size_t keep, HiddenValues& hidden);

// Hides the values of the flags named in `names` among words[first, end):
// the word after "-NAME" or "--NAME", and what follows "=" in "-NAME=V" and
// "--NAME=V".
void HideFlagValues(std::vector<std::string>& words, const std::set<std::string>& names,
                    std::size_t first, std::size_t end, HiddenValues& hidden);

}  // namespace zorvit::trace
