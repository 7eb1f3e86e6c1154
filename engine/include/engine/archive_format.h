// The archive's records: the header that opens every segment file, the
// entry record in front of each file's blocks, and the codecs that write and
// read them byte for byte. All integers are little-endian; dates are 10-byte
// extended reals on disk and doubles in memory.
//
// The component (archiver_root.h) decides where records go; this unit only
// turns them into bytes and back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/enum_set.h"
#include "support/file_entry.h"
#include "support/file_stream.h"

namespace zindora {

inline constexpr std::int32_t kDefaultSignature = 4664;  // bytes 38 12 00 00
inline constexpr std::int32_t kArchiveVersion = 1;
inline constexpr std::int32_t kDefaultBlockSize = 65536;
inline constexpr std::int32_t kMinBlockSize = 1024;
// The largest block size the engine accepts: it bounds the block buffers, so
// a damaged header cannot make a reader allocate gigabytes.
inline constexpr std::int32_t kMaxBlockSize = 16 * 1024 * 1024;
inline constexpr std::int32_t kHeaderSizeWithoutComment = 273;
inline constexpr std::int32_t kEntrySizeWithoutName = 45;
inline constexpr std::int32_t kBlockRecordHeadSize = 8;  // signed length + checksum

enum TArchiveFlag : std::uint8_t { afCrypted = 0, afCompressed = 1, afSolid = 2, afReadOnly = 3, afFinalSegment = 4 };
using TArchiveFlags = TEnumSet<TArchiveFlag, std::uint8_t>;

struct TArchiveInfo {
  std::int32_t FileCount = 0;
  double Size = 0;
  double CompressedSize = 0;
  friend bool operator==(const TArchiveInfo&, const TArchiveInfo&) = default;
};

// Owned by the application; the engine never interprets it.
using TUserData = std::array<std::uint8_t, 132>;
using TReservedBytes = std::array<std::uint8_t, 64>;

struct TArchiveHeader {
  std::int32_t Signature = kDefaultSignature;
  std::int32_t Version = kArchiveVersion;
  std::int32_t ArchiveID = 0;
  std::int32_t BlockSize = kDefaultBlockSize;
  std::int32_t EndOfData = 0;
  std::uint16_t Segment = 0;
  TArchiveFlags ArchiveFlags;
  TArchiveInfo ArchiveInfo;
  TArchiveInfo SegmentInfo;
  TUserData UserData{};
  TReservedBytes Reserved{};
  std::string Comment;
  friend bool operator==(const TArchiveHeader&, const TArchiveHeader&) = default;
};

[[nodiscard]] inline std::int32_t HeaderSizeOf(const TArchiveHeader& Header) {
  return kHeaderSizeWithoutComment + static_cast<std::int32_t>(Header.Comment.size());
}
[[nodiscard]] inline std::int32_t EntrySizeOf(const TFileEntry& Entry) {
  return kEntrySizeWithoutName + static_cast<std::int32_t>(Entry.Name.size());
}

// Writes Header at the stream's position. Signature replaces the stored
// field, SegmentFileCount replaces SegmentInfo.FileCount (a writer counts the
// file in progress there) and UserData the stored user data.
void WriteHeaderRecord(TStream& Stream, const TArchiveHeader& Header, std::int32_t Signature,
                       std::int32_t SegmentFileCount, const TUserData& UserData);

// Reads a header at the stream's position into Header (zeroed first). False,
// with nothing more read, when the signature differs from Signature; stream
// errors pass on.
[[nodiscard]] bool ReadHeaderRecord(TStream& Stream, TArchiveHeader& Header, std::int32_t Signature);

// Writes the entry record at the stream's position (Offset as it stands).
void WriteEntryRecord(TStream& Stream, const TFileEntry& Entry);
// Reads an entry record at the stream's position. Names longer than
// MaxNameLength are refused as damage.
inline constexpr std::int32_t kMaxStoredNameLength = 65536;
[[nodiscard]] TFileEntry ReadEntryRecord(TStream& Stream);

}  // namespace zindora
