// Packing the inner archive of a solid archive back when it is closed.
#include "engine/custom_archiver.h"
#include "replacement_file.h"
#include "scope_exit.h"
#include "state_scope.h"
#include "support/file_info.h"

namespace zindora {

void TCustomArchiver::CloseSolid() {
  detail::CleanUpAfter([&] { PackSolidArchive(); }, [&] { TCustomExtractor::CloseSolid(); });
}

void TCustomArchiver::PackSolidArchive() {
  if (!IsSolid()) return;
  const std::string Comment = FHeader.Comment;
  CloseArchiveFile();
  // Packed back as encrypted and compressed as it was opened, whatever the
  // caller left in Options: a change must never write a keyed box in clear.
  TOptions PackingOptions = FSavedOptions;
  if (FSolidArchiveFlags.Contains(afCrypted)) PackingOptions.Include(oCrypt);
  if (FSolidArchiveFlags.Contains(afCompressed)) PackingOptions.Include(oCompress);
  SetOptions(PackingOptions);
  FMaxSegmentSize = FSavedMaxSegmentSize;
  if (FileName() == FSavedFileName) return;
  const std::string WorkingFile = FileName();
  StoreFileName(FSavedFileName);
  const TDateTime WorkingDate = FileDateTime(WorkingFile);
  const detail::TStateScope Packing(FState, asPackingSolid);
  // File dates have a 2-second resolution, which can hide a change made right
  // after unpacking; the writers' own record of changes counts as well.
  if (FSolidTempDate == 0 || (!FModified && FSolidTempDate == WorkingDate)) return;
  RebuildSolidArchive(FileName(), WorkingFile, Comment);
}

void TCustomArchiver::RebuildSolidArchive(std::string SolidFile, const std::string& WorkingFile,
                                          const std::string& Comment) {
  // Built aside and swapped in when complete, so a failure (a cancelled key
  // prompt, a full disk) leaves the solid archive as it was.
  detail::TReplacementFile Replacement(ReserveReplacementFile(SolidFile));
  FWrittenSegments.clear();
  try {
    StoreFileName(Replacement.Name());
    CreateArchive();
    FHeader.ArchiveFlags.Include(afSolid);
    SetArchiveComment(Comment);
    FOperation = opAdding;
    RunInBracket([&] {
      DisplayMessage(Messages().CompressingSolidArchive);
      AddToLog(Messages().CompressingSolidArchive);
      (void)AddFile(WorkingFile);
    });
    UpdateFirstSegment();
    FStream->Flush();
    CloseArchiveFile();
  } catch (...) {
    CloseArchiveFile();
    RemoveWrittenSegments();
    StoreFileName(SolidFile);
    throw;
  }
  StoreFileName(SolidFile);
  // The later segments first: segment 1 is what makes the new archive the archive.
  MoveWrittenSegments(Replacement.Name(), SolidFile);
  // The new solid archive is held as the old one was, until closing.
  FSolidArchiveFile = ReplaceArchiveFile(Replacement.Name(), SolidFile);
  Replacement.Keep() = true;  // it is the solid archive now, or it was copied there
}

}  // namespace zindora
