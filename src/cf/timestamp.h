#pragma once
// RFC 3339 timestamps as the cache files carry them: a fractional second of
// up to nine digits with trailing zeros dropped (none when zero) and the zone
// offset, "Z" for UTC.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zorvit::cf {

using TimePoint = std::chrono::system_clock::time_point;

// `when` in the local zone, e.g. "2026-12-16T13:19:30.25+01:00".
std::string FormatTimestamp(TimePoint when);

// `when` at a zone `offsetSeconds` east of UTC.
std::string FormatTimestampAt(TimePoint when, long offsetSeconds);

// The instant `text` names; nothing when it is not an RFC 3339 timestamp.
std::optional<TimePoint> ParseTimestamp(std::string_view text);

}  // namespace zorvit::cf
