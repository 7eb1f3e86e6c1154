/*
 * Turns errno codes into text and makes writes past the file size limit fail with EFBIG rather
 * than ending the process.
 */
#include "support/system_error.h"

#include <csignal>
#include <cstring>

namespace zindora {

std::string SystemReason(int Error) { return std::strerror(Error); }

std::string WithSystemReason(const std::string& Text, int Error) {
  return Error == 0 ? Text : Text + ": " + SystemReason(Error);
}

void FailWritesPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace zindora
