/*
 * Reads and writes the archive header and file entry records as fixed sequences of fields through
 * the stream_io helpers. Each reader takes the fields in exactly the order its writer puts them,
 * so any change must be made to both sides. Both writers build the record in a memory stream and
 * hand it to the target stream in a single write. The entry reader checks the name length, then
 * fetches the rest of the record in one read.
 */
#include "engine/archive_format.h"

#include "support/stream_io.h"

namespace zindora {

namespace {

// FileCount is separate from Info so that the segment block can carry the caller's count rather
// than the one stored in SegmentInfo.
void WriteInfo(TStream& Stream, const TArchiveInfo& Info, std::int32_t FileCount) {
  WriteInt32(Stream, FileCount);
  WriteExtended(Stream, Info.Size);
  WriteExtended(Stream, Info.CompressedSize);
}

TArchiveInfo ReadInfo(TStream& Stream) {
  TArchiveInfo Info;
  Info.FileCount = ReadInt32(Stream);
  Info.Size = ReadExtended(Stream);
  Info.CompressedSize = ReadExtended(Stream);
  return Info;
}

}  // namespace

void WriteHeaderRecord(TStream& Stream, const TArchiveHeader& Header, std::int32_t Signature,
                       std::int32_t SegmentFileCount, const TUserData& UserData) {
  // Assembled in memory so the header reaches the file in one write.
  TMemoryStream Record;
  WriteInt32(Record, Signature);
  WriteInt32(Record, Header.Version);
  WriteInt32(Record, Header.ArchiveID);
  WriteInt32(Record, Header.BlockSize);
  WriteInt32(Record, Header.EndOfData);
  WriteInt32(Record, Header.Segment);
  WriteByte(Record, Header.ArchiveFlags.Bits());
  WriteInfo(Record, Header.ArchiveInfo, Header.ArchiveInfo.FileCount);
  // The segment block is written with SegmentFileCount; Header.SegmentInfo.FileCount is never
  // written.
  WriteInfo(Record, Header.SegmentInfo, SegmentFileCount);
  Record.WriteBuffer(UserData.data(), UserData.size());
  Record.WriteBuffer(Header.Reserved.data(), Header.Reserved.size());
  WriteCountedString(Record, Header.Comment);
  Stream.WriteBuffer(Record.Data().data(), Record.Data().size());
}

// Header is reset first, so after a signature mismatch it holds only the read Signature and
// defaults, and nothing further is read. Stream read errors propagate.
bool ReadHeaderRecord(TStream& Stream, TArchiveHeader& Header, std::int32_t Signature) {
  Header = TArchiveHeader{};
  Header.Signature = ReadInt32(Stream);
  if (Header.Signature != Signature) return false;
  Header.Version = ReadInt32(Stream);
  Header.ArchiveID = ReadInt32(Stream);
  Header.BlockSize = ReadInt32(Stream);
  Header.EndOfData = ReadInt32(Stream);
  // The segment is stored as 32 bits but kept as 16, so 0x00010002 reads as 2.
  Header.Segment = static_cast<std::uint16_t>(ReadInt32(Stream) & 0xFFFF);
  Header.ArchiveFlags = TArchiveFlags::FromBits(ReadByte(Stream));
  Header.ArchiveInfo = ReadInfo(Stream);
  Header.SegmentInfo = ReadInfo(Stream);
  // UserData and Reserved have fixed sizes taken from the header's own arrays, so exactly that
  // many bytes are consumed.
  Stream.ReadBuffer(Header.UserData.data(), Header.UserData.size());
  Stream.ReadBuffer(Header.Reserved.data(), Header.Reserved.size());
  Header.Comment = ReadCountedString(Stream);
  return true;
}

void WriteEntryRecord(TStream& Stream, const TFileEntry& Entry) {
  TMemoryStream Record;
  WriteCountedString(Record, Entry.Name);
  WriteExtended(Record, Entry.Date);
  WriteInt32(Record, Entry.Attr);
  WriteInt16(Record, Entry.Segment);
  WriteInt32(Record, Entry.Offset);
  WriteInt32(Record, Entry.PartStart);
  WriteByte(Record, Entry.Flags.Bits());
  WriteInt32(Record, Entry.Size);
  WriteInt32(Record, Entry.CompressedSize);
  WriteInt32(Record, Entry.PartSize);
  WriteInt32(Record, Entry.PartCompressedSize);
  Stream.WriteBuffer(Record.Data().data(), Record.Data().size());
}

TFileEntry ReadEntryRecord(TStream& Stream) {
  const std::int32_t NameLength = ReadInt32(Stream);
  // The range check comes before allocation, so a damaged length cannot demand a huge buffer.
  if (NameLength < 0 || NameLength > kMaxStoredNameLength)
    throw EReadError("Stream read error: string length " + std::to_string(NameLength) + " is out of range");
  // The rest of the record (all but the name's 4-byte length) in one read:
  // a directory walk reads a record per file, and a read per field made
  // that many system calls.
  std::vector<std::uint8_t> Rest(static_cast<std::size_t>(NameLength + kEntrySizeWithoutName - 4));
  Stream.ReadBuffer(Rest.data(), Rest.size());
  TMemoryStream Record(std::move(Rest));
  TFileEntry Entry;
  // The name is the first field of the in-memory record, and the remaining fields must follow
  // WriteEntryRecord's order.
  Entry.Name.resize(static_cast<std::size_t>(NameLength));
  Record.ReadBuffer(Entry.Name.data(), Entry.Name.size());
  Entry.Date = ReadExtended(Record);
  Entry.Attr = ReadInt32(Record);
  Entry.Segment = ReadInt16(Record);
  Entry.Offset = ReadInt32(Record);
  Entry.PartStart = ReadInt32(Record);
  Entry.Flags = TFileEntryFlags::FromBits(ReadByte(Record));
  Entry.Size = ReadInt32(Record);
  Entry.CompressedSize = ReadInt32(Record);
  Entry.PartSize = ReadInt32(Record);
  Entry.PartCompressedSize = ReadInt32(Record);
  return Entry;
}

}  // namespace zindora
