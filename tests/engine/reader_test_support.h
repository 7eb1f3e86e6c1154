// Helpers of the reading tests: small archives written record by record
// (entry record, block records, header update, as every writer lays them
// out), byte patches that damage them, file hashes and listings, and an
// error recorder that lets every failing file go on.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archiver_probe.h"
#include "common/temp_folder.h"
#include "engine/archiver.h"
#include "support/ole_time.h"

namespace zindora::testing {

struct TFixtureFile {
  std::string Name;  // stored bytes, "\" separators
  std::string Content;
  std::int32_t Attr = 0x20;
  TDateTime Date = 0;
  bool EmptyFolder = false;
  bool Encrypted = false;
};

struct TFixtureOptions {
  std::int32_t BlockSize = 1024;
  bool Compress = true;
  std::string Key = "fixture key 1";  // for encrypted files
  std::string Comment;
};

// Writes Files into a new archive Name; returns the relative position of
// each entry record.
std::vector<std::int32_t> WriteFixtureArchive(const std::string& Name, const std::vector<TFixtureFile>& Files,
                                              const TFixtureOptions& Options = {});

// A scratch folder with an archive written from fixture files, and a
// component set to read it in English.
class TFixtureArchiveTest : public ::testing::Test {
 protected:
  void WriteArchive(const std::vector<TFixtureFile>& Files) {
    Archive.Close();  // it would go on reading the file it has open
    Offsets = WriteFixtureArchive(ArchiveName, Files);
    Archive.SetLanguage(lgEnglish);
    Archive.SetFileName(ArchiveName);
  }

  TTempFolder Scratch;
  const std::string ArchiveName = Scratch / "box.diz";
  std::vector<std::int32_t> Offsets;  // of the entry records
  TArchiver Archive;
};

// Offsets of the fields of an entry record whose name has NameLength bytes.
struct TEntryFieldOffsets {
  explicit TEntryFieldOffsets(std::int32_t NameLength) : N(NameLength) {}
  [[nodiscard]] std::int32_t Offset() const { return 20 + N; }
  [[nodiscard]] std::int32_t PartStart() const { return 24 + N; }
  [[nodiscard]] std::int32_t Flags() const { return 28 + N; }
  [[nodiscard]] std::int32_t Size() const { return 29 + N; }
  [[nodiscard]] std::int32_t PartCompressedSize() const { return 41 + N; }
  std::int32_t N;
};
void PatchInt32(const std::string& FileName, std::int64_t Position, std::int32_t Value);
void PatchByte(const std::string& FileName, std::int64_t Position, std::uint8_t Value);
[[nodiscard]] std::uint8_t ReadByteAt(const std::string& FileName, std::int64_t Position);
[[nodiscard]] std::int32_t ReadInt32At(const std::string& FileName, std::int64_t Position);

// Lower-case hexadecimal SHA-256 of a file's contents.
[[nodiscard]] std::string Sha256OfFile(const std::string& FileName);
[[nodiscard]] std::string ReadWholeFile(const std::string& FileName);
// Paths, relative to Folder and with "/", of every regular file below it.
[[nodiscard]] std::set<std::string> RegularFilesBelow(const std::string& Folder);
// The file's mode bits (permissions only).
[[nodiscard]] unsigned PermissionsOf(const std::string& FileName);
// Sets a file's last-write time.
void SetLastWrite(const std::string& FileName, std::time_t Time);
[[nodiscard]] std::time_t LastWriteOf(const std::string& FileName);

// One failure the error policy saw.
struct TRecordedError {
  std::string Name;  // the entry's stored name
  std::string Kind;  // "BadCRC", "BadKey", "Uncompress", "Archiver" or "Other"
  std::string Message;
};
// Installs an OnError handler on Archive that records each failure in
// Errors and lets the operation go on.
void RecordErrors(TArchiverRoot& Archive, std::vector<TRecordedError>& Errors);

// Scripted dialogs that also answer the overwrite question from a queue
// (cancel when empty) and record the names they were asked about.
class TOverwriteDialogs : public TScriptedDialogs {
 public:
  std::deque<int> OverwriteAnswers;
  std::vector<std::string> AskedAbout;
  // The existing files named in those questions.
  std::vector<std::string> AskedOver;

  int QueryFileOverwrite(const TQueryOverwriteParams& Params) override {
    AskedAbout.push_back(Params.NewName);
    AskedOver.push_back(Params.ExistingName);
    if (OverwriteAnswers.empty()) return qrCancel;
    const int Answer = OverwriteAnswers.front();
    OverwriteAnswers.pop_front();
    return Answer;
  }
};

}  // namespace zindora::testing
