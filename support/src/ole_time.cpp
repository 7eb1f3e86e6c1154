#include "support/ole_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace zindora {

namespace {

constexpr double kMillisecondsPerDay = 86400000.0;
constexpr double kSecondsPerDay = 86400.0;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t Year, unsigned Month, unsigned Day) {
  Year -= Month <= 2;
  const std::int64_t Era = (Year >= 0 ? Year : Year - 399) / 400;
  const auto YearOfEra = static_cast<unsigned>(Year - Era * 400);
  const unsigned DayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
  const unsigned DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  return Era * 146097 + static_cast<std::int64_t>(DayOfEra) - 719468;
}

// 1899-12-30, the OLE epoch, counted from 1970-01-01.
const std::int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);

struct TLocalParts {
  std::tm Parts{};
  bool Valid = false;
};

// Splits a (possibly negative) OLE date into whole days and seconds of the day;
// before the epoch the fraction still counts forward from midnight.
void SplitDateTime(TDateTime Value, std::int64_t& Days, std::int64_t& Seconds) {
  const double WholeDays = std::trunc(Value);
  const double Fraction = std::fabs(Value - WholeDays);
  Days = static_cast<std::int64_t>(WholeDays);
  Seconds = std::llround(Fraction * kSecondsPerDay);
}

TLocalParts LocalPartsOf(TDateTime Value) {
  TLocalParts Result;
  if (!std::isfinite(Value) || std::fabs(Value) > 3.0e6) return Result;
  std::int64_t Days = 0;
  std::int64_t Seconds = 0;
  SplitDateTime(Value, Days, Seconds);
  // Civil date from the day count (inverse of DaysFromCivil).
  std::int64_t Z = Days + kOleEpochDays + 719468;
  const std::int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const auto DayOfEra = static_cast<unsigned>(Z - Era * 146097);
  const unsigned YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const unsigned DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  const unsigned MonthIndex = (5 * DayOfYear + 2) / 153;
  const unsigned Day = DayOfYear - (153 * MonthIndex + 2) / 5 + 1;
  const unsigned Month = MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9;
  const std::int64_t Year = static_cast<std::int64_t>(YearOfEra) + Era * 400 + (Month <= 2);
  Result.Parts.tm_year = static_cast<int>(Year - 1900);
  Result.Parts.tm_mon = static_cast<int>(Month - 1);
  Result.Parts.tm_mday = static_cast<int>(Day);
  Result.Parts.tm_hour = static_cast<int>(Seconds / 3600);
  Result.Parts.tm_min = static_cast<int>(Seconds / 60 % 60);
  Result.Parts.tm_sec = static_cast<int>(Seconds % 60);
  Result.Parts.tm_isdst = -1;
  Result.Valid = true;
  return Result;
}

}  // namespace

TDateTime UnixTimeToDateTime(std::time_t UnixTime) {
  std::tm Local{};
  if (localtime_r(&UnixTime, &Local) == nullptr) return 0;
  const std::int64_t Days = DaysFromCivil(Local.tm_year + 1900, static_cast<unsigned>(Local.tm_mon + 1),
                                          static_cast<unsigned>(Local.tm_mday)) -
                            kOleEpochDays;
  const int EvenSeconds = Local.tm_sec - Local.tm_sec % 2;
  const double SecondsOfDay = Local.tm_hour * 3600.0 + Local.tm_min * 60.0 + EvenSeconds;
  const double Fraction = SecondsOfDay / kSecondsPerDay;
  return Days >= 0 ? static_cast<double>(Days) + Fraction : static_cast<double>(Days) - Fraction;
}

std::time_t DateTimeToUnixTime(TDateTime Value) {
  if (Value == 0) return -1;
  const TLocalParts Local = LocalPartsOf(Value);
  if (!Local.Valid) return -1;
  // Not mktime: it looks at the time zone file again on every call, a
  // system call for each extracted file. The local time read as UTC, less
  // the zone's offset at that moment; a second step settles a date next to
  // a change of the offset (summer time).
  const std::tm& Parts = Local.Parts;
  const std::int64_t AsUtc = DaysFromCivil(Parts.tm_year + 1900, static_cast<unsigned>(Parts.tm_mon + 1),
                                           static_cast<unsigned>(Parts.tm_mday)) *
                                 86400 +
                             Parts.tm_hour * 3600 + Parts.tm_min * 60 + Parts.tm_sec;
  auto Result = static_cast<std::time_t>(AsUtc);
  for (int Step = 0; Step < 2; ++Step) {
    std::tm Zone{};
    if (localtime_r(&Result, &Zone) == nullptr) return -1;
    Result = static_cast<std::time_t>(AsUtc - Zone.tm_gmtoff);
  }
  return Result;
}

std::string DateTimeToString(TDateTime Value) {
  const TLocalParts Local = LocalPartsOf(Value);
  if (!Local.Valid) return "";
  char Text[64];
  std::snprintf(Text, sizeof Text, "%04d-%02d-%02d %02d:%02d:%02d", Local.Parts.tm_year + 1900, Local.Parts.tm_mon + 1,
                Local.Parts.tm_mday, Local.Parts.tm_hour, Local.Parts.tm_min, Local.Parts.tm_sec);
  return Text;
}

TDateTime MillisecondsToTime(std::int64_t Milliseconds) {
  return static_cast<double>(Milliseconds) / kMillisecondsPerDay;
}

std::int64_t TimeToMilliseconds(TDateTime Value) {
  const double Fraction = std::fabs(Value - std::trunc(Value));
  return std::llround(Fraction * kMillisecondsPerDay) % static_cast<std::int64_t>(kMillisecondsPerDay);
}

std::int32_t TickCount() {
  const auto Now = std::chrono::steady_clock::now().time_since_epoch();
  const auto Milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(Now).count();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Milliseconds));
}

}  // namespace zindora
