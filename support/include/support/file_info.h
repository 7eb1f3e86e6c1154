// Dates and sizes of files on disk. Neither routine raises: a missing or
// unreadable file answers 0.
#pragma once

#include <cstdint>
#include <string>

#include "support/ole_time.h"

namespace zindora {

// Last-write time as a local OLE date (2-second resolution); 0 on failure.
[[nodiscard]] TDateTime FileDateTime(const std::string& FileName);
// Size in bytes; 0 when the file does not exist or cannot be read. Wider than
// the format's 32-bit sizes so that callers can refuse files of 2 GiB or more.
[[nodiscard]] std::int64_t FileSizeOf(const std::string& FileName);

}  // namespace zindora
