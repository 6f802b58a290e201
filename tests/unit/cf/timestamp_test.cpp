/*
 * Tests that FormatTimestampAt, FormatTimestamp and ParseTimestamp turn instants into RFC 3339
 * text and back. Formatting trims trailing zeros from the fraction and writes either Z or a ±hh:mm
 * offset. Parsing saturates instants the clock cannot hold and refuses malformed text with
 * nullopt.
 */
#include "cf/timestamp.h"

#include <gtest/gtest.h>

#include "cf_test_env.h"

namespace zorvit::cf {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

// 2026-12-16T12:19:30Z
constexpr std::int64_t kNoon = 1797423570;

// Builds an instant from seconds and nanoseconds after the epoch; duration_cast truncates any part
// finer than TimePoint's tick.
TimePoint at(std::int64_t secs, std::int64_t nanos = 0) {
  return TimePoint(
      std::chrono::duration_cast<TimePoint::duration>(seconds(secs) + nanoseconds(nanos)));
}

// Each case is checked both ways, so the trimmed text must still carry every nonzero digit. For
// example 500000000 ns is written ".5" and 1000 ns is written ".000001", and both parse back to
// the same instant.
TEST(TimestampTest, FractionTrimmedAndZoneOffset) {
  struct Case {
    TimePoint when;
    long offset;
    const char* want;
  } cases[] = {
      {at(kNoon), 0, "2026-12-16T12:19:30Z"},
      {at(kNoon, 500000000), 0, "2026-12-16T12:19:30.5Z"},
      {at(kNoon, 123456789), 0, "2026-12-16T12:19:30.123456789Z"},
      {at(kNoon, 1000), 0, "2026-12-16T12:19:30.000001Z"},
      {at(kNoon, 250000000), 3600, "2026-12-16T13:19:30.25+01:00"},
      {at(kNoon), -(5 * 3600 + 30 * 60), "2026-12-16T06:49:30-05:30"},
      {at(0), 0, "1970-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimestampAt(c.when, c.offset), c.want);
    // The streamed text names the failing case, since a parse mismatch alone does not show which
    // row it came from.
    EXPECT_EQ(ParseTimestamp(c.want), c.when) << c.want;
  }
}

TEST(TimestampTest, WrittenInTheLocalZone) {
  {
    // The zone is a POSIX TZ string and lasts only for this block; "UTC0" makes the local offset
    // zero, which is written as Z.
    testing::ScopedTimeZone zone("UTC0");
    EXPECT_EQ(FormatTimestamp(at(kNoon, 10)), "2026-12-16T12:19:30.00000001Z");
  }
  // In POSIX TZ strings the sign is inverted, so "IST-5:30" is five and a half hours east:
  // 12:19:30 plus 5:30 gives 17:49:30 with +05:30.
  testing::ScopedTimeZone zone("IST-5:30");
  EXPECT_EQ(FormatTimestamp(at(kNoon)), "2026-12-16T17:49:30+05:30");
}

TEST(TimestampTest, InstantsBeyondTheClockSaturate) {
  // Hand-edited or foreign cache files may carry any year; none may overflow.
  EXPECT_EQ(ParseTimestamp("2263-01-01T00:00:00Z"), TimePoint::max());
  // A negative offset moves the instant later still, so this also clamps to the maximum rather
  // than wrapping.
  EXPECT_EQ(ParseTimestamp("9999-12-31T23:59:59.999999999-23:59"), TimePoint::max());
  EXPECT_EQ(ParseTimestamp("1000-01-01T00:00:00Z"), TimePoint::min());
  // A date just inside the clock's range parses exactly, which shows the clamp applies only past
  // the limit.
  EXPECT_EQ(ParseTimestamp("2261-12-31T00:00:00Z"), at(9214560000));
}

TEST(TimestampTest, RefusesWhatIsNotRfc3339) {
  // The refused forms are: empty text, a date alone, no zone, a space separator, month 13, a Feb
  // 29 in a non-leap year, hour 24, an empty fraction, an offset without a colon, trailing text,
  // and a word.
  for (const char* text :
       {"", "2026-12-16", "2026-12-16T12:19:30", "2026-12-16 12:19:30Z", "2026-13-01T00:00:00Z",
        "2026-02-29T00:00:00Z", "2026-12-16T24:00:00Z", "2026-12-16T12:19:30.Z",
        "2026-12-16T12:19:30+0100", "2026-12-16T12:19:30Zjunk", "tomorrow"}) {
    EXPECT_EQ(ParseTimestamp(text), std::nullopt) << text;
  }
  // Feb 29 is accepted in a leap year, so the day check depends on the year.
  EXPECT_EQ(ParseTimestamp("2024-02-29T00:00:00Z"), at(1709164800));
}

}  // namespace
}  // namespace zorvit::cf
