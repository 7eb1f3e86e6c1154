// Whole-archive maintenance of the root component: deleting, resetting and
// renaming the archive file, and copying files with progress.
#include "engine/archiver_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace zindora {

namespace {

bool PathExists(const std::string& Path) {
  struct stat Info {};
  return ::lstat(Path.c_str(), &Info) == 0;
}

constexpr std::size_t kCopyChunkSize = 32768;

}  // namespace

bool TArchiverRoot::DeleteArchive() {
  if (!PassBusyGuard()) return false;
  // While a solid archive's inner archive is open, the solid archive is the one meant.
  const std::string Name = FIsSolid ? FSavedFileName : FFileName;
  Close();
  return PathExists(Name) && ::unlink(Name.c_str()) == 0;
}

bool TArchiverRoot::ResetArchive() {
  if (!PassBusyGuard()) return false;
  const std::string Name = SegmentFileName(SplitArchiveName(FIsSolid ? FSavedFileName : FFileName), 1);
  const bool Deleted = DeleteArchive();
  SetFileName(Name);
  if (Deleted) Open();
  return Deleted;
}

bool TArchiverRoot::RenameArchive(const std::string& NewName) {
  if (!PassBusyGuard() || !FActive || PathExists(NewName)) return false;
  CloseArchiveFile();
  const bool Renamed = std::rename(FFileName.c_str(), NewName.c_str()) == 0;
  if (Renamed) StoreFileName(NewName);
  OpenArchiveFile();
  return Renamed;
}

bool TArchiverRoot::CopyArchiveFile(const std::string& Source, const std::string& Dest, bool IgnoreAbort,
                                    bool FailIfExists) {
  const bool DestExists = PathExists(Dest);
  if (DestExists && FailIfExists) return false;
  // Source is opened first, so a missing source never costs the old Dest.
  const std::unique_ptr<TFileStream> Input = OpenFile(Source, TArchiveOpenMode::ReadDenyWrite);
  if (DestExists) (void)::unlink(Dest.c_str());  // a failure shows when Dest is created
  const std::unique_ptr<TFileStream> Output = OpenFile(Dest, TArchiveOpenMode::Create);
  CopyArchiveStream(*Input, *Output, IgnoreAbort);
  Output->Flush();
  return true;
}

void TArchiverRoot::CopyArchiveStream(TStream& Source, TStream& Dest, bool IgnoreAbort) {
  RunInBracket([&] {
    Source.SetPosition(0);
    FBytesToProcess = static_cast<double>(Source.Size());
    FBytesProcessed = 0;
    ResetElapsedTime();
    ResumeTiming();
    std::vector<std::uint8_t> Chunk(kCopyChunkSize);
    while (const std::size_t Count = Source.Read(Chunk.data(), Chunk.size())) {
      Dest.WriteBuffer(Chunk.data(), Count);
      FBytesProcessed += static_cast<double>(Count);
      try {
        DoProgress();
      } catch (const EAbort&) {
        // A copy that must not stop half way (the only copy of an archive) goes on.
        if (!IgnoreAbort) throw;
      }
    }
  });
}

}  // namespace zindora
