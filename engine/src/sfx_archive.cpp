// The writing side of self-extracting programs: the prefix of new ".exe"
// archives, the tag refresh after header writes, and MakeSFXArchive.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/custom_archiver.h"
#include "engine/sfx_generator.h"
#include "scope_exit.h"
#include "support/native_path.h"

namespace zindora {

namespace {

// Gives execute permission to whoever may read the file. A file system
// without modes keeps the file as it is: the program is written all the same.
void MakeExecutable(const TFileStream& File) {
  struct stat Info {};
  if (::fstat(File.Handle(), &Info) != 0) return;
  (void)::fchmod(File.Handle(), Info.st_mode | ((Info.st_mode & 0444) >> 2));
}

}  // namespace

std::string SFXProgramFileName(const std::string& ArchiveFileName) {
  return ArchiveFileName.substr(0, ArchiveFileName.size() - ExtractFileExtension(ArchiveFileName).size()) + ".exe";
}

void TCustomArchiver::WriteSFXCode(TStream& Stream) {
  Stream.SetPosition(0);
  if (SFXGenerator())
    SFXGenerator()->WriteCodeAndTag(Stream);
  else if (OnWriteSFXCode)
    OnWriteSFXCode(*this, Stream);
  if (const auto* File = dynamic_cast<const TFileStream*>(&Stream); File && Stream.Position() > 0)
    MakeExecutable(*File);
}

void TCustomArchiver::AfterHeaderUpdate() {
  RefreshSFXTag(*FStream);
  TCustomExtractor::AfterHeaderUpdate();
}

void TCustomArchiver::RefreshSFXTag(TStream& Stream) {
  if (!SFXGenerator() || !IsExeFile(FileName())) return;
  // Writers go on from where the header write left the stream.
  const std::int64_t Position = Stream.Position();
  SFXGenerator()->UpdateTag(Stream);
  Stream.SetPosition(Position);
}

bool TCustomArchiver::MakeSFXArchive() {
  if (!PassBusyGuard()) return false;
  if (!Active()) Open();
  if (IsSegmented()) Fail(Messages().CantPerformThisOp);
  // While a solid archive is open, FileName names its unpacked inner archive.
  if (IsExeFile(IsSolid() ? FSavedFileName : FileName())) return false;
  if (!IsSolid()) return WriteSFXProgram();
  // The program holds the solid archive, packed back with every change.
  const std::string WorkingFile = FileName();
  const TOptions InnerOptions = Options();
  const std::int32_t InnerMaxSegmentSize = FMaxSegmentSize;
  const auto ReopenInnerArchive = [&] {
    // The solid archive stays held while its inner archive is open again.
    if (FStream) FSolidArchiveFile = DetachArchiveFile();
    StoreFileName(WorkingFile);
    SetOptions(InnerOptions);
    FMaxSegmentSize = InnerMaxSegmentSize;
    OpenArchiveFile();
  };
  return detail::CleanUpAfter(
      [&] {
        PackSolidArchive();
        // Read through the file that holds its lock: another open would be refused.
        AdoptArchiveFile(std::move(FSolidArchiveFile));
        return WriteSFXProgram();
      },
      ReopenInnerArchive);
}

bool TCustomArchiver::WriteSFXProgram() {
  FOperation = opMakingSFX;
  return RunInBracket([&] {
    const std::string Program = SFXProgramFileName(FileName());
    ::unlink(Program.c_str());
    DisplayMessage(Messages().MakingSFXArchive);
    AddToLog(Messages().MakingSFXArchive);
    // The program file does not exist, so the generator takes its default
    // sizes, the ones UpdateTag needs below. The archive itself has no prefix.
    DetectSFX(Program);
    FStartOffset = 0;
    CheckOpen();
    std::unique_ptr<TFileStream> Stream = OpenFile(Program, TArchiveOpenMode::Create);
    const auto Discard = [&] {
      Stream.reset();
      ::unlink(Program.c_str());
    };
    const auto Report = [&](const std::string& Text) {
      DisplayMessage(Text);
      AddToLog(Text);
    };
    try {
      WriteSFXCode(*Stream);
      // Without code the size update would land in the archive's own header.
      if (Stream->Position() == 0) {
        Discard();
        Report(Messages().NoSFXCode);
        return false;
      }
      CopyArchiveStream(*FStream, *Stream, false);
      if (SFXGenerator()) SFXGenerator()->UpdateTag(*Stream);
      Stream->Flush();
    } catch (const EAbort&) {
      Discard();  // the user cancelled: nothing to report
      return false;
    } catch (const std::exception& Error) {
      Discard();
      Report(Error.what());
      return false;
    }
    return true;
  });
}

}  // namespace zindora
