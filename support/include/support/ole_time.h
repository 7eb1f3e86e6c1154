// Date-times as OLE Automation dates: days since 30 December 1899 in local
// time, the time of day as the fraction. 0 means "no date".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace zindora {

using TDateTime = double;

// Local-time OLE date of a POSIX time, rounded down to the 2-second
// resolution of packed file dates.
[[nodiscard]] TDateTime UnixTimeToDateTime(std::time_t UnixTime);
// POSIX time of a local-time OLE date; -1 when Value is 0 or out of range.
[[nodiscard]] std::time_t DateTimeToUnixTime(TDateTime Value);
// The date-time as "YYYY-MM-DD hh:mm:ss" (the locale-neutral default format).
[[nodiscard]] std::string DateTimeToString(TDateTime Value);

// A date-time whose time-of-day part is the duration Milliseconds.
[[nodiscard]] TDateTime MillisecondsToTime(std::int64_t Milliseconds);
// The time-of-day part of Value in whole milliseconds.
[[nodiscard]] std::int64_t TimeToMilliseconds(TDateTime Value);

// Milliseconds of a monotonic clock, truncated to Int32 as the format stores
// tick counts.
[[nodiscard]] std::int32_t TickCount();

}  // namespace zindora
