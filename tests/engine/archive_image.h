// Reads an archive file back record by record, independently of the
// component that wrote it: the header, each entry record with its block
// records as they lie on disk, and the plain data of unencrypted entries.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/archive_format.h"
#include "support/block_crc.h"
#include "support/file_stream.h"
#include "support/stream_io.h"

namespace zindora::testing {

struct TBlockImage {
  std::int32_t StoredLength = 0;  // signed: negative for raw payloads
  std::uint32_t Checksum = 0;
  std::vector<std::uint8_t> Payload;
};

struct TEntryImage {
  TFileEntry Entry;
  std::int64_t Position = 0;  // of the entry record, from the archive start
  std::vector<TBlockImage> Blocks;
  std::vector<std::uint8_t> BlockBytes;  // the block records exactly as stored
};

struct TArchiveImage {
  TArchiveHeader Header;
  std::int64_t FileSize = 0;
  std::vector<TEntryImage> Entries;

  [[nodiscard]] const TEntryImage& Named(const std::string& Name) const {
    for (const TEntryImage& Image : Entries)
      if (Image.Entry.Name == Name) return Image;
    throw std::out_of_range("no entry " + Name);
  }
  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> Result;
    for (const TEntryImage& Image : Entries) Result.push_back(Image.Entry.Name);
    return Result;
  }
};

// Walks the archive from its header to EndOfData.
inline TArchiveImage ReadArchiveImage(const std::string& FileName, std::int64_t StartOffset = 0) {
  TFileStream Stream(FileName, TFileMode::Read);
  TArchiveImage Image;
  Image.FileSize = Stream.Size();
  Stream.SetPosition(StartOffset);
  if (!ReadHeaderRecord(Stream, Image.Header, kDefaultSignature)) throw std::runtime_error("no archive header");
  while (Stream.Position() < StartOffset + Image.Header.EndOfData) {
    TEntryImage Entry;
    Entry.Position = Stream.Position() - StartOffset;
    Entry.Entry = ReadEntryRecord(Stream);
    const std::int64_t DataEnd = Stream.Position() + Entry.Entry.PartCompressedSize;
    while (Stream.Position() < DataEnd) {
      TBlockImage Block;
      Block.StoredLength = ReadInt32(Stream);
      Block.Checksum = static_cast<std::uint32_t>(ReadInt32(Stream));
      Block.Payload.resize(static_cast<std::size_t>(UnpackBlockLength(Block.StoredLength).Length));
      Stream.ReadBuffer(Block.Payload.data(), Block.Payload.size());
      std::uint8_t Head[kBlockRecordHeadSize];
      StoreUInt32(Head, static_cast<std::uint32_t>(Block.StoredLength));
      StoreUInt32(Head + 4, Block.Checksum);
      Entry.BlockBytes.insert(Entry.BlockBytes.end(), Head, Head + sizeof Head);
      Entry.BlockBytes.insert(Entry.BlockBytes.end(), Block.Payload.begin(), Block.Payload.end());
      Entry.Blocks.push_back(std::move(Block));
    }
    Image.Entries.push_back(std::move(Entry));
  }
  return Image;
}

// The data of one unencrypted block: inflated with zlib itself, checksum verified.
inline std::vector<std::uint8_t> PlainBlock(const TBlockImage& Block, std::int32_t BlockSize) {
  const std::uint32_t Checksum = ~BlockCRC(kBlockCRCSeed, Block.Payload.data(), Block.Payload.size());
  if (Checksum != Block.Checksum) throw std::runtime_error("block checksum mismatch");
  if (Block.StoredLength < 0) return Block.Payload;
  std::vector<std::uint8_t> Plain(static_cast<std::size_t>(BlockSize));
  uLongf Length = static_cast<uLongf>(Plain.size());
  if (::uncompress(Plain.data(), &Length, Block.Payload.data(), static_cast<uLong>(Block.Payload.size())) != Z_OK)
    throw std::runtime_error("block does not inflate");
  Plain.resize(Length);
  return Plain;
}

// The whole data of an unencrypted entry, as a string for easy comparison.
inline std::string PlainData(const TEntryImage& Entry, std::int32_t BlockSize) {
  std::string Data;
  for (const TBlockImage& Block : Entry.Blocks) {
    const std::vector<std::uint8_t> Plain = PlainBlock(Block, BlockSize);
    Data.append(Plain.begin(), Plain.end());
  }
  return Data;
}

// The bytes of a file, for comparing an archive before and after.
inline std::string FileBytes(const std::string& FileName) {
  TFileStream Stream(FileName, TFileMode::Read);
  std::string Bytes(static_cast<std::size_t>(Stream.Size()), '\0');
  Stream.ReadBuffer(Bytes.data(), Bytes.size());
  return Bytes;
}

}  // namespace zindora::testing
