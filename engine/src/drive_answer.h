// Answers to the disk prompts of segmented archives. A "drive" is the mount
// point of a volume, without a trailing "/" and empty for the root file
// system, so that Drive + Folder + name stays a full path.
#pragma once

#include <optional>
#include <string>

namespace zindora::detail {

// The drive an answer names, or nullopt unless it is the absolute path of a
// mounted directory ("/" gives the root's empty drive).
[[nodiscard]] std::optional<std::string> DriveOfAnswer(const std::string& Answer);

// Drive as the prompts show it: "/" for the root file system.
[[nodiscard]] std::string DriveDisplayName(const std::string& Drive);

}  // namespace zindora::detail
