/*
 * Writes and reads RFC 3339 timestamps to nanosecond precision. FormatTimestamp takes the local
 * zone's offset from localtime_r and hands it to FormatTimestampAt. That function shifts the
 * instant by the offset and breaks it into fields with gmtime_r. ParseTimestamp accepts only
 * YYYY-MM-DDTHH:MM:SS, an optional fraction and a Z or ±HH:MM offset. It checks each field's range
 * and turns the date into seconds with DaysFromCivil, not through the C library's zone rules.
 */
#include "cf/timestamp.h"

#include <limits>

#include <time.h>

#include <cstdint>
#include <cstdlib>

#include "base/format.h"

namespace zorvit::cf {
namespace {

using std::chrono::duration_cast;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so the leap day falls last and January and February belong to
  // the year before. Example: 2000-03-01 gives era 5, yearOfEra 0, dayOfYear 0, so 5*146097-719468
  // = 11017.
  year -= month <= 2;
  // Rounds toward minus infinity for negative years, so yearOfEra stays within 0 to 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // Maps March to February onto 0 to 11; (153*m+2)/5 counts the days before each month in that
  // order, e.g. m=1 (April) gives 31.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Subtracting 719468 makes 1970-01-01 day zero.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1 to 12; ParseTimestamp checks that before calling.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Reads exactly `count` digits at `pos` into `out`.
bool Digits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
  // On failure pos does not move, though out may hold a partial value.
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string FormatTimestamp(TimePoint when) {
  time_t secs = std::chrono::system_clock::to_time_t(when);
  struct tm local;
  localtime_r(&secs, &local);
  return FormatTimestampAt(when, local.tm_gmtoff);
}

std::string FormatTimestampAt(TimePoint when, long offsetSeconds) {
  // Division truncates toward zero, so an instant before 1970 gives a negative fraction, borrowed
  // back from secs: -1.5 s becomes secs -2, fraction 500000000.
  std::int64_t nanos = duration_cast<nanoseconds>(when.time_since_epoch()).count();
  std::int64_t secs = nanos / 1000000000;
  std::int64_t fraction = nanos % 1000000000;
  if (fraction < 0) {
    fraction += 1000000000;
    --secs;
  }
  // Adding the offset before gmtime_r makes the UTC breakdown show the wall time of that offset.
  time_t shifted = static_cast<time_t>(secs + offsetSeconds);
  struct tm fields;
  gmtime_r(&shifted, &fields);
  std::string text =
      base::Sprintf("%04d-%02d-%02dT%02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                    fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  if (fraction != 0) {
    // Adding 10^9 and dropping the leading 1 pads to nine digits; trailing zeros then go:
    // 500000000 gives ".5", 1200 gives ".0000012".
    std::string digits = base::Sprintf("%d", fraction + 1000000000).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  if (offsetSeconds == 0) return text + "Z";
  // Seconds beyond whole minutes are dropped. Example: -19800 is 330 minutes, printed "-05:30".
  long minutes = std::labs(offsetSeconds) / 60;
  return text +
         base::Sprintf("%s%02d:%02d", offsetSeconds < 0 ? "-" : "+", minutes / 60, minutes % 60);
}

std::optional<TimePoint> ParseTimestamp(std::string_view text) {
  std::size_t pos = 0;
  int year, month, day, hour, minute, second;
  // Each step moves pos only on success; any mismatch rejects the whole text.
  if (!Digits(text, pos, 4, year) || !Expect(text, pos, '-') || !Digits(text, pos, 2, month) ||
      !Expect(text, pos, '-') || !Digits(text, pos, 2, day) || !Expect(text, pos, 'T') ||
      !Digits(text, pos, 2, hour) || !Expect(text, pos, ':') || !Digits(text, pos, 2, minute) ||
      !Expect(text, pos, ':') || !Digits(text, pos, 2, second)) {
    return std::nullopt;
  }
  // DaysInMonth rejects 2023-02-29 but accepts 2024-02-29; a second of 60 is refused.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::int64_t fraction = 0;
  // Digits past the ninth are read but ignored; ".5" adds 500000000, and a dot with no digits is
  // refused.
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t start = pos;
    std::int64_t scale = 100000000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (pos - start < 9) {
        fraction += (text[pos] - '0') * scale;
        scale /= 10;
      }
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  long offset = 0;
  // A time with neither Z nor an offset is refused rather than read as local time.
  if (Expect(text, pos, 'Z')) {
    offset = 0;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int sign = text[pos++] == '-' ? -1 : 1;
    int offsetHours, offsetMinutes;
    if (!Digits(text, pos, 2, offsetHours) || !Expect(text, pos, ':') ||
        !Digits(text, pos, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
      return std::nullopt;
    }
    // Subtracted below to reach UTC: 10:00+02:00 becomes 08:00Z.
    offset = sign * (offsetHours * 3600L + offsetMinutes * 60L);
  } else {
    return std::nullopt;
  }
  // Any trailing text makes the parse fail.
  if (pos != text.size()) return std::nullopt;
  std::int64_t secs =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
      std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second - offset;
  // The clock holds nanoseconds (years 1678 to 2261): an instant beyond that
  // range saturates, so a far-future expiry still reads as far in the future.
  constexpr std::int64_t kLimit = std::numeric_limits<TimePoint::rep>::max() / 1000000000 - 1;
  // The limit sits one second below the largest whole count of seconds the nanosecond count can
  // hold, leaving room for the fraction.
  if (secs > kLimit) return TimePoint::max();
  if (secs < -kLimit) return TimePoint::min();
  return TimePoint(duration_cast<TimePoint::duration>(seconds(secs) + nanoseconds(fraction)));
}

}  // namespace zorvit::cf
