/*
 * Writes small fixture archives for the reading tests through the component's own record writer.
 * Each file gets an entry record, then block records holding its content. The entry record is then
 * rewritten in place with the final sizes, and the header is rewritten with the new totals.
 * WriteFixtureArchive opens a fresh archive inside an adding operation and returns each entry
 * record's offset for later byte patches. The remaining helpers read or overwrite single values at
 * a position, hash or list files, query or set POSIX modes and times, and install an OnError
 * handler that records each failure.
 */
#include "reader_test_support.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <typeinfo>

#include "support/stream_io.h"

namespace zindora::testing {

namespace {

// The record-level writing machinery of the component.
class TFixtureWriter : public TArchiverProbe {
 public:
  using TArchiverRoot::WriteEntry;
  using TArchiverRoot::WriteHeader;
};

// Appends one file at Header.EndOfData. The first WriteEntry lays down the record before the data;
// after the blocks, the record is written again at Entry.Offset with the sizes it now knows.
void WriteOneFile(TFixtureWriter& Writer, const TFixtureFile& File) {
  TArchiveHeader& Header = Writer.MutableHeader();
  Writer.Stream().SetPosition(Header.EndOfData);
  TFileEntry& Entry = Writer.CurrentEntry();
  // Resetting matters because PartSize and PartCompressedSize are accumulated with += below.
  Entry = TFileEntry{};
  Entry.Name = File.Name;
  Entry.Date = File.Date;
  Entry.Attr = File.Attr;
  Entry.Segment = 1;
  Entry.Flags = File.EmptyFolder ? TFileEntryFlags{efEmptyFolder} : TFileEntryFlags{efFile};
  if (File.Encrypted) Entry.Flags.Include(efEncrypted);
  Writer.WriteEntry(Entry);
  const auto* Data = reinterpret_cast<const std::uint8_t*>(File.Content.data());
  const auto Total = static_cast<std::int32_t>(File.Content.size());
  // Content is cut into chunks of at most BlockSize; with 1024, 2500 bytes go out as 1024, 1024
  // and 452. Empty content writes no block. Stored is what WriteBlock reports, and it feeds the
  // compressed totals.
  for (std::int32_t Done = 0; Done < Total;) {
    const std::int32_t Length = std::min(Total - Done, Header.BlockSize);
    const std::int32_t Stored = Writer.WriteBlock(Data + Done, Length);
    Entry.PartSize += Length;
    Entry.PartCompressedSize += Stored;
    Header.SegmentInfo.Size += Length;
    Header.SegmentInfo.CompressedSize += Stored;
    Done += Length;
  }
  // The whole file lies in one part, so the totals equal the part's sizes and the part is flagged
  // last.
  Entry.Size = Total;
  Entry.CompressedSize = Entry.PartCompressedSize;
  // EndOfData is read before seeking back to the entry, so the next file is appended after this
  // file's data rather than over it.
  Header.EndOfData = static_cast<std::int32_t>(Writer.Stream().Position());
  Entry.Flags.Include(efLastPart);
  Writer.Stream().SetPosition(Entry.Offset);
  Writer.WriteEntry(Entry);
  // Header totals are updated and the header is rewritten after every file, so the archive on disk
  // is complete after each one.
  ++Header.ArchiveInfo.FileCount;
  ++Header.SegmentInfo.FileCount;
  Header.ArchiveInfo.Size += Entry.Size;
  Header.ArchiveInfo.CompressedSize += Entry.CompressedSize;
  Writer.WriteHeader();
}

}  // namespace

std::vector<std::int32_t> WriteFixtureArchive(const std::string& Name, const std::vector<TFixtureFile>& Files,
                                              const TFixtureOptions& Options) {
  // Removing any old file first means Open creates a new archive.
  std::filesystem::remove(Name);  // a new archive, never an update of an old one
  TFixtureWriter Writer;
  Writer.SetBlockSize(Options.BlockSize);
  TOptions WriterOptions = Writer.Options();
  WriterOptions.Set(oCompress, Options.Compress);
  Writer.SetOptions(WriterOptions);
  Writer.SetFileName(Name);
  Writer.Open();
  if (!Options.Comment.empty()) Writer.SetArchiveComment(Options.Comment);
  // The key is set inside the adding bracket, before any file is written.
  Writer.SetOperation(opAdding);
  Writer.StartOperation();
  Writer.SetCryptKey(Options.Key);
  std::vector<std::int32_t> Offsets;
  for (const TFixtureFile& File : Files) {
    WriteOneFile(Writer, File);
    // After WriteOneFile, CurrentEntry still holds this file's entry, whose Offset is its record's
    // position.
    Offsets.push_back(Writer.CurrentEntry().Offset);
  }
  Writer.FinishOperation();
  Writer.Close();
  return Offsets;
}

// Overwrites the value at Position in an existing file, as used to damage a written archive.
void PatchInt32(const std::string& FileName, std::int64_t Position, std::int32_t Value) {
  TFileStream Stream(FileName, TFileMode::ReadWrite);
  Stream.SetPosition(Position);
  WriteInt32(Stream, Value);
}

void PatchByte(const std::string& FileName, std::int64_t Position, std::uint8_t Value) {
  TFileStream Stream(FileName, TFileMode::ReadWrite);
  Stream.SetPosition(Position);
  WriteByte(Stream, Value);
}

std::uint8_t ReadByteAt(const std::string& FileName, std::int64_t Position) {
  TFileStream Stream(FileName, TFileMode::Read);
  Stream.SetPosition(Position);
  return ReadByte(Stream);
}

std::int32_t ReadInt32At(const std::string& FileName, std::int64_t Position) {
  TFileStream Stream(FileName, TFileMode::Read);
  Stream.SetPosition(Position);
  return ReadInt32(Stream);
}

// Reads in binary mode; a file that cannot be opened yields an empty string.
std::string ReadWholeFile(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string Sha256OfFile(const std::string& FileName) {
  const std::string Content = ReadWholeFile(FileName);
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Length = 0;
  // EVP_Digest hashes the whole content in one call; any result other than 1 is a failure.
  if (EVP_Digest(Content.data(), Content.size(), Digest, &Length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string Text;
  // Each digest byte becomes two hex digits, high nibble first (0xA7 gives "a7"), so SHA-256
  // yields 64 characters.
  for (unsigned int Index = 0; Index < Length; ++Index) {
    Text.push_back(kHex[Digest[Index] >> 4]);
    Text.push_back(kHex[Digest[Index] & 0x0F]);
  }
  return Text;
}

std::set<std::string> RegularFilesBelow(const std::string& Folder) {
  std::set<std::string> Files;
  // A missing folder gives an empty set instead of letting the directory iterator throw.
  if (!std::filesystem::exists(Folder)) return Files;
  // is_regular_file follows links, so the is_symlink check is what drops symbolic links to regular
  // files.
  for (const auto& Item : std::filesystem::recursive_directory_iterator(Folder))
    if (Item.is_regular_file() && !Item.is_symlink())
      Files.insert(std::filesystem::relative(Item.path(), Folder).generic_string());
  return Files;
}

unsigned PermissionsOf(const std::string& FileName) {
  struct stat Info {};
  // lstat reports on a link itself rather than its target; the mask keeps the permission, setuid,
  // setgid and sticky bits and drops the file type.
  if (::lstat(FileName.c_str(), &Info) != 0) throw std::runtime_error("no such file: " + FileName);
  return Info.st_mode & 07777u;
}

void SetLastWrite(const std::string& FileName, std::time_t Time) {
  // Access and modification times are both set to Time, whole seconds; AT_SYMLINK_NOFOLLOW dates a
  // link itself.
  const timespec Times[2] = {{Time, 0}, {Time, 0}};
  if (::utimensat(AT_FDCWD, FileName.c_str(), Times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot date " + FileName);
}

std::time_t LastWriteOf(const std::string& FileName) {
  struct stat Info {};
  if (::lstat(FileName.c_str(), &Info) != 0) throw std::runtime_error("no such file: " + FileName);
  return Info.st_mtime;
}

void RecordErrors(TArchiverRoot& Archive, std::vector<TRecordedError>& Errors) {
  // Errors is captured by reference and must outlive the handler. The type checks run in order and
  // the first match wins, with EArchiver last so the narrower kinds are found first.
  Archive.OnError = [&Errors](TArchiverRoot&, const std::exception& E, const TFileEntry& Entry, TErrorAction& Action) {
    std::string Kind = "Other";
    if (dynamic_cast<const EArchiverBadCRC*>(&E) != nullptr)
      Kind = "BadCRC";
    else if (dynamic_cast<const EArchiverBadKey*>(&E) != nullptr)
      Kind = "BadKey";
    else if (dynamic_cast<const EArchiverUncompress*>(&E) != nullptr)
      Kind = "Uncompress";
    else if (dynamic_cast<const EArchiver*>(&E) != nullptr)
      Kind = "Archiver";
    Errors.push_back({Entry.Name, Kind, E.what()});
    // eaContinue lets the operation go on to the next file after each recorded failure.
    Action = eaContinue;
  };
}

}  // namespace zindora::testing
