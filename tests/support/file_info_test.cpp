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

// Dates are local time; pin the zone so the expected values hold anywhere.
class LocalTimeIsUtc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Previous = std::getenv("TZ");
    FPrevious = Previous ? Previous : "";
    FHadPrevious = Previous != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (FHadPrevious)
      ::setenv("TZ", FPrevious.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string FPrevious;
  bool FHadPrevious = false;
};

using OleTime = LocalTimeIsUtc;
using FileInfo = LocalTimeIsUtc;

TEST_F(OleTime, ConvertsPosixTimesToOleDates) {
  EXPECT_EQ(UnixTimeToDateTime(0), 25569.0);                   // 1970-01-01
  EXPECT_EQ(UnixTimeToDateTime(946684800), 36526.0);           // 2000-01-01
  EXPECT_EQ(UnixTimeToDateTime(946684800 + 43200), 36526.5);   // noon
  EXPECT_EQ(UnixTimeToDateTime(946684800 + 3), UnixTimeToDateTime(946684800 + 2));  // 2-second steps
  EXPECT_EQ(UnixTimeToDateTime(-2209161600), 0.0);             // 1899-12-30
  EXPECT_EQ(UnixTimeToDateTime(-2209161600 - 86400 + 21600), -1.25);  // 1899-12-29 06:00
}

TEST_F(OleTime, ConvertsOleDatesBackAndFormatsThem) {
  EXPECT_EQ(DateTimeToUnixTime(36526.5), 946684800 + 43200);
  EXPECT_EQ(DateTimeToUnixTime(-1.25), -2209161600 - 86400 + 21600);
  EXPECT_EQ(DateTimeToUnixTime(0), -1);
  EXPECT_EQ(DateTimeToUnixTime(NAN), -1);
  EXPECT_EQ(DateTimeToString(36526.5), "2000-01-01 12:00:00");
  const std::time_t Now = 1765584000 + 12345 * 2;
  EXPECT_EQ(DateTimeToUnixTime(UnixTimeToDateTime(Now)), Now);
}

TEST(DurationTime, KeepsMillisecondsInTheTimeOfDay) {
  for (const std::int64_t Milliseconds : {0LL, 1LL, 999LL, 61001LL, 3599999LL, 86399999LL})
    EXPECT_EQ(TimeToMilliseconds(MillisecondsToTime(Milliseconds)), Milliseconds);
  EXPECT_EQ(TimeToMilliseconds(36526.5), 43200000);
  EXPECT_EQ(TimeToMilliseconds(MillisecondsToTime(86400000 + 5)), 5);  // whole days drop out
}

TEST_F(FileInfo, ReadsSizesAndDatesAndAnswersZeroOnFailure) {
  testing::TTempFolder Folder;
  const std::string Name = Folder.WriteFile("a.txt", "hello");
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
  EXPECT_THROW((void)DiskInDrive("C:"), EInvalidDrive);
  EXPECT_THROW((void)DiskInDrive("5"), EInvalidDrive);
  testing::TTempFolder Folder;
  // An ordinary folder is no mounted volume (unless the temp folder is a mount).
  EXPECT_EQ(DiskInDrive(Folder.Path().string()), IsMountPoint(Folder.Path().string()));
  EXPECT_FALSE(DiskInDrive(Folder / "missing"));
}

TEST(Drives, FindMountPointsAndFreeSpace) {
  EXPECT_EQ(MountPointOf("/"), "");
  EXPECT_TRUE(IsMountPoint("/proc"));
  EXPECT_EQ(MountPointOf("/proc/self/status"), "/proc");
  EXPECT_EQ(MountPointOf("/proc/no/such/file"), "/proc");
  const TDiskSpace Root = DiskSpace("");
  EXPECT_GT(Root.TotalBytes, 0);
  EXPECT_GE(Root.FreeBytes, 0);
  EXPECT_LE(Root.FreeBytes, Root.TotalBytes);
  const TDiskSpace Missing = DiskSpace("/no/such/volume");
  EXPECT_EQ(Missing.TotalBytes, -1);
  EXPECT_EQ(Missing.FreeBytes, -1);
}

}  // namespace
}  // namespace zindora
