#pragma once
// The cache time-outs the user has chosen, kept in ConfigDir/cache_config as
// {"timeouts":{"apps":300,...}} (members in ascending order).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zorvit::cf {

// Cache kind name to time-out in seconds.
using Timeouts = std::map<std::string, std::int64_t>;

// The stored time-outs; nothing when there is no configuration directory, no
// readable file or no "timeouts" member. A file that does not decode is deleted.
std::optional<Timeouts> ReadConfigFile();

// Merges `timeouts` into the stored ones and writes the file whole; failures are ignored.
void SaveTimeouts(const Timeouts& timeouts);

// Sets the rows of Caches() to the stored time-outs. Called once at start-up,
// after the configuration directory is known and before any lookup; a file
// that does not decode is left alone (the next save replaces it).
void ApplySavedTimeouts();

}  // namespace zorvit::cf
