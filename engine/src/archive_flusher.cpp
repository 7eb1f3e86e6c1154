#include "engine/archive_flusher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/native_path.h"

namespace zindora::detail {

namespace {

// A new file's name is only durable once its folder is pushed too.
void PushFolder(const std::string& Folder) {
  const int Handle = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return;  // the file's own data is still pushed; only its name may wait for the system
  const int Result = ::fsync(Handle);
  const int Error = errno;
  ::close(Handle);
  if (Result != 0) throw EWriteError(WithSystemReason("Cannot flush \"" + Folder + "\"", Error), Error);
}

}  // namespace

void TArchiveFlusher::BeforeHeader(TFileStream& Archive) {
  // A push of the empty new file would only widen the moment in which it
  // exists without a header.
  if (FFresh) return;
  const bool Due =
      FPolicy == fpEveryFile ||
      (FPolicy == fpInterval && (!FLastPush || std::chrono::steady_clock::now() - *FLastPush >= kInterval));
  if (Due) Push(Archive);
}

void TArchiveFlusher::Created(const std::string& FileName) {
  FCreatedFolder = ExtractFolder(FileName);
  FPending = true;
  FFresh = true;
}

void TArchiveFlusher::Settle(TFileStream& Archive) {
  if (FPending && FPolicy != fpNone) Push(Archive);
}

bool TArchiveFlusher::TrySettle(TFileStream& Archive) noexcept {
  try {
    Settle(Archive);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

void TArchiveFlusher::Forget() {
  FPending = false;
  FFresh = false;
  FCreatedFolder.clear();
}

void TArchiveFlusher::Push(TFileStream& Archive) {
  Archive.Flush();
  if (!FCreatedFolder.empty()) {
    PushFolder(FCreatedFolder);
    FCreatedFolder.clear();
  }
  FPending = false;
  FLastPush = std::chrono::steady_clock::now();
}

}  // namespace zindora::detail
