/*
 * Checks conversions between POSIX times and OLE dates (days since 1899-12-30 in local time), the
 * millisecond time-of-day helpers, and the file and drive queries. TPinnedZone sets TZ for its
 * lifetime and restores it afterwards. The OleTime and FileInfo fixtures pin UTC, while the zone
 * tests pin one zone per case.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <cstdlib>

#include "common/temp_folder.h"
#include "support/drives.h"
#include "support/file_info.h"
#include "support/ole_time.h"

namespace zindora {
namespace {

// Dates are local time; a test pins the zone so the expected values hold anywhere.
class TPinnedZone {
 public:
  // Records whether TZ existed, not just its text, so the destructor can unset it rather than set
  // it to an empty value.
  explicit TPinnedZone(const char* Zone) {
    const char* Previous = std::getenv("TZ");
    FPrevious = Previous ? Previous : "";
    FHadPrevious = Previous != nullptr;
    ::setenv("TZ", Zone, 1);
    ::tzset();
  }
  // tzset runs again so that later local-time conversions use the restored zone.
  ~TPinnedZone() {
    if (FHadPrevious)
      ::setenv("TZ", FPrevious.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TPinnedZone(const TPinnedZone&) = delete;
  TPinnedZone& operator=(const TPinnedZone&) = delete;

 private:
  std::string FPrevious;
  bool FHadPrevious = false;
};

// The member lives exactly as long as each test, so every TEST_F on the aliases below runs in UTC.
class LocalTimeIsUtc : public ::testing::Test {
 private:
  TPinnedZone FZone{"UTC"};
};

using OleTime = LocalTimeIsUtc;
using FileInfo = LocalTimeIsUtc;

TEST_F(OleTime, ConvertsPosixTimesToOleDates) {
  // 946684800 seconds is 10957 days past day 25569, which gives 36526. The +3 case expects an odd
  // second to fall onto the even second below it.
  EXPECT_EQ(UnixTimeToDateTime(0), 25569.0);                                        // 1970-01-01
  EXPECT_EQ(UnixTimeToDateTime(946684800), 36526.0);                                // 2000-01-01
  EXPECT_EQ(UnixTimeToDateTime(946684800 + 43200), 36526.5);                        // noon
  EXPECT_EQ(UnixTimeToDateTime(946684800 + 3), UnixTimeToDateTime(946684800 + 2));  // 2-second steps
  EXPECT_EQ(UnixTimeToDateTime(-2209161600), 0.0);                                  // 1899-12-30
  // Before day zero the fraction still runs forward: -1.25 is 06:00 on 1899-12-29, whereas -1.25
  // linear days would be 18:00 on 1899-12-28.
  EXPECT_EQ(UnixTimeToDateTime(-2209161600 - 86400 + 21600), -1.25);                // 1899-12-29 06:00
}

TEST_F(OleTime, ConvertsOleDatesBackAndFormatsThem) {
  EXPECT_EQ(DateTimeToUnixTime(36526.5), 946684800 + 43200);
  EXPECT_EQ(DateTimeToUnixTime(-1.25), -2209161600 - 86400 + 21600);
  // Zero and NaN both give -1, so day zero is not mapped back to its 1899 instant even though
  // UnixTimeToDateTime produces it.
  EXPECT_EQ(DateTimeToUnixTime(0), -1);
  EXPECT_EQ(DateTimeToUnixTime(NAN), -1);
  EXPECT_EQ(DateTimeToString(36526.5), "2000-01-01 12:00:00");
  const std::time_t Now = 1765584000 + 12345 * 2;
  EXPECT_EQ(DateTimeToUnixTime(UnixTimeToDateTime(Now)), Now);
}

struct TZoneCase {
  const char* Zone;
  TDateTime Local;
  std::time_t Expected;
};

// Zones whose offset changes in the year, or is not whole hours, around
// the moments where a naive conversion takes the wrong offset.
TEST(OleTimeInZones, TakesTheOffsetInForceAtTheLocalTime) {
  constexpr double kSecondsPerDay = 86400.0;
  // The Berlin cases at 01:58 and 03:00 are 62 local minutes apart but only 120 real seconds
  // apart, because the skipped hour lies between them. The New York case is 946684800 plus 5 hours
  // minus 2 seconds.
  const TZoneCase Cases[] = {
      {"Europe/Berlin", 46037.5, 1768474800},                                          // 2026-01-15 12:00 CET
      {"Europe/Berlin", 46218.5, 1784109600},                                          // 2026-07-15 12:00 CEST
      {"Europe/Berlin", 46110.0 + (1 * 3600 + 58 * 60) / kSecondsPerDay, 1774745880},  // 01:58, before the change
      {"Europe/Berlin", 46110.125, 1774746000},                                        // 03:00, the first summer hour
      {"Australia/Lord_Howe", 46037.5, 1768438800},                                    // +11:00
      {"Australia/Lord_Howe", 46218.5, 1784079000},                                    // +10:30
      {"Asia/Kolkata", 46218.5, 1784097000},                                           // +05:30
      {"America/New_York", 36525.0 + 86398 / kSecondsPerDay, 946702798},               // 1999-12-31 23:59:58
  };
  for (const TZoneCase& Case : Cases) {
    const TPinnedZone Zone(Case.Zone);
    EXPECT_EQ(DateTimeToUnixTime(Case.Local), Case.Expected) << Case.Zone << " " << Case.Local;
  }
}

TEST(OleTimeInZones, GivesBackEveryTimeAwayFromAChangeOfOffset) {
  for (const char* Name : {"Europe/Berlin", "Australia/Lord_Howe", "America/New_York"}) {
    const TPinnedZone Zone(Name);
    const auto OffsetAt = [](std::time_t Time) {
      std::tm Parts{};
      (void)localtime_r(&Time, &Parts);
      return Parts.tm_gmtoff;
    };
    // Every 61 minutes and 2 seconds of 2026; the hour around a change is
    // ambiguous or missing in local time and has cases of its own above.
    for (std::time_t Time = 1767225600; Time < 1798761600; Time += 3662) {
      // Times whose offset differs an hour before and an hour after are skipped. The start and the
      // 3662-second step are both even, so each sample survives the two-second step unchanged.
      if (OffsetAt(Time - 3600) != OffsetAt(Time + 3600)) continue;
      ASSERT_EQ(DateTimeToUnixTime(UnixTimeToDateTime(Time)), Time) << Name;
    }
  }
}

TEST(DurationTime, KeepsMillisecondsInTheTimeOfDay) {
  for (const std::int64_t Milliseconds : {0LL, 1LL, 999LL, 61001LL, 3599999LL, 86399999LL})
    EXPECT_EQ(TimeToMilliseconds(MillisecondsToTime(Milliseconds)), Milliseconds);
  // Only the fraction of the day counts: 36526.5 gives 43200000, and 86400005 ms comes back as 5.
  EXPECT_EQ(TimeToMilliseconds(36526.5), 43200000);
  EXPECT_EQ(TimeToMilliseconds(MillisecondsToTime(86400000 + 5)), 5);  // whole days drop out
}

TEST_F(FileInfo, ReadsSizesAndDatesAndAnswersZeroOnFailure) {
  testing::TTempFolder Folder;
  const std::string Name = Folder.WriteFile("a.txt", "hello");
  // One second past noon still reads back as 36526.5, because the odd second is dropped.
  const utimbuf Times{946684800, 946684800 + 43201};
  ASSERT_EQ(::utime(Name.c_str(), &Times), 0);
  EXPECT_EQ(FileSizeOf(Name), 5);
  EXPECT_EQ(FileDateTime(Name), 36526.5);
  EXPECT_EQ(FileSizeOf(Folder / "missing"), 0);
  EXPECT_EQ(FileDateTime(Folder / "missing"), 0.0);
  EXPECT_EQ(FileSizeOf(Folder.Path().string()), 0);  // a folder is no file
}

TEST(Drives, AcceptOnlyAbsoluteDriveNames) {
  EXPECT_TRUE(DiskInDrive("/"));
  EXPECT_TRUE(DiskInDrive(""));  // the root file system
  // Drive letters and bare digits throw EInvalidDrive, while a missing absolute path below merely
  // yields false.
  EXPECT_THROW((void)DiskInDrive("C:"), EInvalidDrive);
  EXPECT_THROW((void)DiskInDrive("5"), EInvalidDrive);
  testing::TTempFolder Folder;
  // An ordinary folder is no mounted volume (unless the temp folder is a mount).
  EXPECT_EQ(DiskInDrive(Folder.Path().string()), IsMountPoint(Folder.Path().string()));
  EXPECT_FALSE(DiskInDrive(Folder / "missing"));
}

TEST(Drives, FindMountPointsAndFreeSpace) {
  // The root maps to an empty mount point, the same form DiskSpace takes for it. A nonexistent
  // path under /proc still resolves to /proc.
  EXPECT_EQ(MountPointOf("/"), "");
  EXPECT_TRUE(IsMountPoint("/proc"));
  EXPECT_EQ(MountPointOf("/proc/self/status"), "/proc");
  EXPECT_EQ(MountPointOf("/proc/no/such/file"), "/proc");
  const TDiskSpace Root = DiskSpace("");
  EXPECT_GT(Root.TotalBytes, 0);
  EXPECT_GE(Root.FreeBytes, 0);
  EXPECT_LE(Root.FreeBytes, Root.TotalBytes);
  // An unknown volume gives -1 for both counts instead of throwing.
  const TDiskSpace Missing = DiskSpace("/no/such/volume");
  EXPECT_EQ(Missing.TotalBytes, -1);
  EXPECT_EQ(Missing.FreeBytes, -1);
}

}  // namespace
}  // namespace zindora
