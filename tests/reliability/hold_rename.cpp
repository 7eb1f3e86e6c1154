// A preloaded library (LD_PRELOAD) that stops a process right before it
// renames a file onto one path, until a test lets it go: a writer is then
// held at the moment it puts a rebuilt archive in place, and the test can run
// another process against the archive in that moment.
//
//   HOLD_RENAME_TARGET  the path; the first rename onto it waits
//   HOLD_RENAME_HELD    a file the library creates once the process waits
//   HOLD_RENAME_GO      a named pipe; the rename goes on once a writer has
//                       opened and closed it
//
// Built without sanitizers: it only forwards to the function it wraps.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

using TRename = int (*)(const char*, const char*);

std::atomic<bool> Held{false};

bool IsTarget(const char* Path) {
  const char* Target = std::getenv("HOLD_RENAME_TARGET");
  return Target != nullptr && Path != nullptr && std::strcmp(Target, Path) == 0;
}

void WaitForGo() {
  const char* HeldMarker = std::getenv("HOLD_RENAME_HELD");
  const char* Go = std::getenv("HOLD_RENAME_GO");
  if (HeldMarker == nullptr || Go == nullptr) return;
  const int Marker = ::open(HeldMarker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (Marker >= 0) ::close(Marker);
  // Opening a pipe for reading blocks until a writer opens it; reading
  // returns once that writer has closed it.
  const int Pipe = ::open(Go, O_RDONLY | O_CLOEXEC);
  if (Pipe < 0) return;
  char Byte;
  while (::read(Pipe, &Byte, 1) > 0) {
  }
  ::close(Pipe);
}

}  // namespace

extern "C" int rename(const char* OldPath, const char* NewPath) {
  static const auto Real = reinterpret_cast<TRename>(::dlsym(RTLD_NEXT, "rename"));
  if (IsTarget(NewPath) && !Held.exchange(true)) WaitForGo();
  return Real(OldPath, NewPath);
}
