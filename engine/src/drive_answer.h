// Answers to the disk prompts of segmented archives. A "drive" is the mount
// point of a volume, without a trailing "/" and empty for the root file
// system, so that Drive + Folder + name stays a full path.
#pragma once

#include <string>

namespace zindora::detail {

// The drive an answer to a disk prompt names: Offered when the answer
// leaves the drive offered as it was (or empty, as a cleared field), else
// the answer as a mounted directory ("/" gives the root's empty drive).
// Any other answer raises EInvalidDrive ("Not a valid drive ID"), as a
// letter that names no drive does on systems with drive letters.
[[nodiscard]] std::string DriveOfAnswer(const std::string& Answer, const std::string& Offered);

// Drive as the prompts show it: "/" for the root file system.
[[nodiscard]] std::string DriveDisplayName(const std::string& Drive);

}  // namespace zindora::detail
