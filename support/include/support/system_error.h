// The system's reason for a failed call, put after this program's own text
// so that a message says both what failed and why:
//
//   if (::mkdirat(Parent, Name, 0777) != 0)
//     Fail(WithSystemReason(FormatText(Messages().CannotCreateFile, {Path})));
//   // "Can not create out/Algorithm::Merge.3pm: Invalid argument"
#pragma once

#include <cerrno>
#include <string>

namespace zindora {

// The system's text for Error ("Invalid argument").
[[nodiscard]] std::string SystemReason(int Error = errno);
// Text, ": " and the system's text for Error; Text alone when Error is 0
// (nothing the system did failed).
[[nodiscard]] std::string WithSystemReason(const std::string& Text, int Error = errno);

// Makes a write past the largest file allowed (the file system's, or the
// process's RLIMIT_FSIZE) fail with EFBIG, which the archive names, instead
// of ending the process with SIGXFSZ.
void FailWritesPastFileSizeLimit();

}  // namespace zindora
