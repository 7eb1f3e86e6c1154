/*
 * Maps a disk-prompt answer to a drive, and a drive to the text its prompts show.
 */
#include "drive_answer.h"

#include "support/drives.h"
#include "support/native_path.h"

namespace zindora::detail {

std::string DriveOfAnswer(const std::string& Answer, const std::string& Offered) {
  if (Answer.empty() || Answer == Offered) return Offered;
  if (Answer.front() != kNativeSeparator || !IsMountPoint(Answer)) throw EInvalidDrive();
  const std::string Drive = RemoveTrailingSlash(Answer);
  // The root comes back as the empty drive, so Drive + Folder stays one full path.
  return Drive == "/" ? std::string() : Drive;
}

std::string DriveDisplayName(const std::string& Drive) { return Drive.empty() ? "/" : Drive; }

}  // namespace zindora::detail
