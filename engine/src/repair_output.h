// The new archive a repair builds: one segment file, written under a
// temporary name beside its final name, entry by entry as every writer lays
// them out (record, block records, record rewritten with the sizes, header
// counts), and renamed to the final name only when complete.
//
// Owned by the repair that drives it, on that repair's thread. Destroyed
// without Commit, it removes its temporary file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/archive_format.h"
#include "engine/message_catalogue.h"
#include "replacement_file.h"

namespace zindora::detail {

class TRepairOutput {
 public:
  // Creates the temporary file beside Out and writes Header there as the
  // header of a new archive of one segment (counts and totals zeroed).
  // Raises EArchiver (CannotCreateFile) when Out exists or the file cannot
  // be created.
  TRepairOutput(std::string Out, const TArchiveHeader& Header, std::int32_t Signature, const TMessages& Messages);
  ~TRepairOutput();
  TRepairOutput(const TRepairOutput&) = delete;
  TRepairOutput& operator=(const TRepairOutput&) = delete;

  // Starts a file with the name, date, attributes and flags of Entry; its
  // block records follow through AppendRecords. False, with nothing
  // written, when the record would pass the format's 2 GiB positions.
  [[nodiscard]] bool BeginFile(const TFileEntry& Entry);
  // Copies Length bytes of block records of the file begun from Source's
  // position; false, with nothing copied, when they would pass 2 GiB.
  [[nodiscard]] bool AppendRecords(TStream& Source, std::int64_t Length);
  // Ends the file begun: its record gets the sizes and the file is counted.
  void EndFile();
  // Forgets the file begun; the next entry is written over it.
  void DropFile();
  // Adds a complete entry without blocks (an empty folder or file); false
  // as BeginFile.
  [[nodiscard]] bool AddEntry(const TFileEntry& Entry);

  // The block size the final header gives (a repair that learnt it).
  void SetBlockSize(std::int32_t BlockSize) { FHeader.BlockSize = BlockSize; }

  // Writes the final header, cuts anything after the last entry, pushes the
  // file to the device and renames it to Out, which must still not exist.
  void Commit();

 private:
  [[nodiscard]] bool Fits(std::int64_t Bytes);
  void WriteHeader();
  // Counts the entry written last (FEntry) and moves EndOfData past it.
  void CountEntry();

  std::string FOut;
  const TMessages& FMessages;
  TReplacementFile FFile;
  std::unique_ptr<TFileStream> FStream;
  TArchiveHeader FHeader;
  std::int32_t FSignature;
  TFileEntry FEntry;
};

}  // namespace zindora::detail
