// The Attr value of archive entries on this system: the Windows attribute
// bits in the low 16 bits, the POSIX file mode in the high 16 bits (the
// convention zip tools use). Readers of archives written elsewhere find only
// the low bits; extraction then derives the mode from faReadOnly.
//
//   const std::int32_t Attr = zindora::FileAttributesOf("/home/me/.profile");
//   // faHidden | faArchive, mode 0100644 above them
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace zindora {

inline constexpr std::int32_t faReadOnly = 0x01;
inline constexpr std::int32_t faHidden = 0x02;
inline constexpr std::int32_t faSysFile = 0x04;
inline constexpr std::int32_t faDirectory = 0x10;
inline constexpr std::int32_t faArchive = 0x20;
// The POSIX mode sits above the Windows bits.
inline constexpr int kPosixModeShift = 16;

// Attributes of the file or folder Path (a link is followed): read-only when
// the owner's write bit is clear (judged from the mode, never from access(),
// since root may write anything), hidden when the name starts with ".",
// archive for a regular file, directory for a folder, and the mode above
// them. 0 when Path cannot be examined.
[[nodiscard]] std::int32_t FileAttributesOf(const std::string& Path);
// The same from Info, what stat said of Path.
[[nodiscard]] std::int32_t FileAttributesOf(const std::string& Path, const struct stat& Info);

}  // namespace zindora
