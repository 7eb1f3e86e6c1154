#include "repair_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/archive_repair.h"
#include "engine/exceptions.h"
#include "engine/text_format.h"
#include "folder_listing.h"
#include "support/native_path.h"
#include "support/temp_files.h"

namespace zindora::detail {

namespace {

constexpr std::int64_t kLargestPosition = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void FailCreate(const TMessages& Messages, const std::string& Name, int Error) {
  throw EArchiver(WithSystemReason(FormatText(Messages.CannotCreateFile, {Name}), Error));
}

// The process id in Name when it is an output of a repair into Out ("~" +
// Out's name + "-<pid>-<n>"), 0 otherwise.
long OutputOwner(const std::string& Name, const std::string& Prefix) {
  if (!Name.starts_with(Prefix)) return 0;
  const char* const End = Name.data() + Name.size();
  long Process = 0;
  const auto [AfterProcess, ProcessError] = std::from_chars(Name.data() + Prefix.size(), End, Process);
  if (ProcessError != std::errc{} || AfterProcess == End || *AfterProcess != '-') return 0;
  long Attempt = 0;
  const auto [AfterAttempt, AttemptError] = std::from_chars(AfterProcess + 1, End, Attempt);
  return AttemptError == std::errc{} && AfterAttempt == End ? Process : 0;
}

}  // namespace

}  // namespace zindora::detail

namespace zindora {

void RemoveStaleRepairOutputs(const std::string& Out) {
  using detail::OutputOwner;
  using detail::TFolderEntry;
  using detail::TFolderEntryKind;
  const std::string Folder = ExtractFolder(Out);
  const std::string Prefix = "~" + ExtractFileName(Out) + "-";
  std::vector<TFolderEntry> Entries;
  if (!detail::ListFolder(Folder.empty() ? "." : Folder, Entries)) return;
  for (const TFolderEntry& Entry : Entries) {
    const long Owner = Entry.Kind == TFolderEntryKind::File ? OutputOwner(Entry.Name, Prefix) : 0;
    if (Owner > 0 && Owner != ::getpid() && !IsProcessRunning(Owner)) (void)::unlink((Folder + Entry.Name).c_str());
  }
}

}  // namespace zindora

namespace zindora::detail {

namespace {

// A new file beside Out (which must not exist), created exclusively and never through a link, with
// the mode a new file gets (it becomes Out).
std::string CreateFileBeside(const std::string& Out, const TMessages& Messages) {
  struct stat Info {};
  if (::lstat(Out.c_str(), &Info) == 0) FailCreate(Messages, Out, EEXIST);
  RemoveStaleRepairOutputs(Out);
  const std::string Stem = ExtractFolder(Out) + "~" + ExtractFileName(Out) + "-" + std::to_string(::getpid()) + "-";
  for (int Attempt = 0;; ++Attempt) {
    std::string Name = Stem + std::to_string(Attempt);
    const int Handle = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Handle >= 0) {
      ::close(Handle);
      return Name;
    }
    // Stale names of crashed runs are skipped, never reused.
    if (errno != EEXIST || Attempt == 1000) FailCreate(Messages, Out, errno);
  }
}

// Renames Source to Target unless Target exists (then EEXIST).
bool RenameNoReplace(const std::string& Source, const std::string& Target) {
  if (::renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link refuses an existing name too.
  if (::link(Source.c_str(), Target.c_str()) != 0) return false;
  (void)::unlink(Source.c_str());  // Target holds the data; a leftover name is harmless
  return true;
}

}  // namespace

TRepairOutput::TRepairOutput(std::string Out, const TArchiveHeader& Header, std::int32_t Signature,
                             const TMessages& Messages)
    : FOut(std::move(Out)),
      FMessages(Messages),
      FFile(CreateFileBeside(FOut, Messages)),
      FHeader(Header),
      FSignature(Signature) {
  FStream = std::make_unique<TFileStream>(FFile.Name(), TFileMode::ReadWrite);
  FHeader.Segment = 1;
  FHeader.ArchiveFlags.Include(afFinalSegment);
  FHeader.ArchiveInfo = TArchiveInfo{};
  FHeader.SegmentInfo = TArchiveInfo{};
  FHeader.EndOfData = HeaderSizeOf(FHeader);
  WriteHeader();
}

TRepairOutput::~TRepairOutput() = default;

bool TRepairOutput::Fits(std::int64_t Bytes) { return FStream->Position() + Bytes <= kLargestPosition; }

void TRepairOutput::WriteHeader() {
  FStream->SetPosition(0);
  WriteHeaderRecord(*FStream, FHeader, FSignature, FHeader.SegmentInfo.FileCount, FHeader.UserData);
}

bool TRepairOutput::BeginFile(const TFileEntry& Entry) {
  FStream->SetPosition(FHeader.EndOfData);
  if (!Fits(EntrySizeOf(Entry))) return false;
  FEntry = Entry;
  FEntry.Segment = 1;
  FEntry.Offset = FHeader.EndOfData;
  FEntry.PartStart = 0;
  FEntry.Flags.Exclude(efLastPart);
  FEntry.CompressedSize = 0;
  FEntry.PartSize = 0;
  FEntry.PartCompressedSize = 0;
  WriteEntryRecord(*FStream, FEntry);
  return true;
}

bool TRepairOutput::AppendRecords(TStream& Source, std::int64_t Length) {
  if (!Fits(Length)) return false;
  FStream->CopyFrom(Source, Length);
  FEntry.PartCompressedSize += static_cast<std::int32_t>(Length);
  return true;
}

void TRepairOutput::EndFile() {
  const std::int64_t End = FStream->Position();
  FEntry.Flags.Include(efLastPart);
  FEntry.PartSize = FEntry.Size;
  FEntry.CompressedSize = FEntry.PartCompressedSize;
  FStream->SetPosition(FEntry.Offset);
  WriteEntryRecord(*FStream, FEntry);
  FStream->SetPosition(End);
  CountEntry();
}

void TRepairOutput::DropFile() { FStream->SetPosition(FHeader.EndOfData); }

bool TRepairOutput::AddEntry(const TFileEntry& Entry) {
  if (!BeginFile(Entry)) return false;
  EndFile();
  return true;
}

void TRepairOutput::CountEntry() {
  FHeader.EndOfData = static_cast<std::int32_t>(FStream->Position());
  for (TArchiveInfo* Info : {&FHeader.ArchiveInfo, &FHeader.SegmentInfo}) {
    ++Info->FileCount;
    Info->Size += FEntry.Size;
    Info->CompressedSize += FEntry.CompressedSize;
  }
}

void TRepairOutput::Commit() {
  WriteHeader();
  FStream->SetSize(FHeader.EndOfData);
  FStream->Flush();
  FStream.reset();
  if (!RenameNoReplace(FFile.Name(), FOut)) FailCreate(FMessages, FOut, errno);
  FFile.Keep() = true;
}

}  // namespace zindora::detail
