#include "drive_answer.h"

#include "support/drives.h"
#include "support/native_path.h"

namespace zindora::detail {

std::optional<std::string> DriveOfAnswer(const std::string& Answer) {
  if (Answer.empty() || Answer.front() != kNativeSeparator || !IsMountPoint(Answer)) return std::nullopt;
  const std::string Drive = RemoveTrailingSlash(Answer);
  return Drive == "/" ? std::string() : Drive;
}

std::string DriveDisplayName(const std::string& Drive) { return Drive.empty() ? "/" : Drive; }

}  // namespace zindora::detail
