/*
 * Creates archives and turns each block of a file into an archive record. CreateArchive resets the
 * header from the current options, may ask for a fresh first disk, and writes SFX code when
 * wanted. WriteBlock runs EncodeBlock, which compresses, checksums and encrypts into FWorkBuffer,
 * and then WriteBlockRecord, which writes that buffer behind a small head. Compression and
 * encryption go through the application's handlers when set; without them blocks are copied
 * unchanged.
 */
#include "engine/custom_archiver.h"

#include <cstring>

#include "file_read_ahead.h"
#include "support/block_crc.h"
#include "support/native_path.h"
#include "support/stream_io.h"

namespace zindora {

TCustomArchiver::TCustomArchiver() : TCustomArchiver(std::make_unique<TArchMessages>()) {}

TCustomArchiver::TCustomArchiver(std::unique_ptr<TArchMessages> Catalogue) : TCustomExtractor(std::move(Catalogue)) {}

// Closing here still packs a changed solid archive back.
TCustomArchiver::~TCustomArchiver() { CloseForDestruction(); }

void TCustomArchiver::Assign(const TArchiverRoot& Source) {
  const auto* Archiver = dynamic_cast<const TCustomArchiver*>(&Source);
  if (Archiver != nullptr) {
    FCompressionLevel = Archiver->FCompressionLevel;
    FMinFreeSpace = Archiver->FMinFreeSpace;
    FPathStorage = Archiver->FPathStorage;
    FReserveSpace = Archiver->FReserveSpace;
  }
  TCustomExtractor::Assign(Source);
  // Checked against the block size just copied.
  if (Archiver != nullptr) SetMaxSegmentSize(Archiver->FMaxSegmentSize);
}

void TCustomArchiver::CreateArchive() {
  TOptions CreationOptions = Options();
  // SetOptions keeps the change, so oOpenSingleSegment stays off after the archive is made, not
  // only for this call.
  SetOptions(CreationOptions.Exclude(oOpenSingleSegment));
  FHeader = TArchiveHeader{};
  FHeader.Segment = 1;
  if (Options().Contains(oEraseFirstDisk) && IsRemovableDrive(FNameParts.Drive)) {
    // The first disk is asked for as any new one: it may be another volume.
    const std::string Drive = FNameParts.Drive;
    NeedNewDisk();
    // When NeedNewDisk moved to another drive, the file name is rebuilt on that drive with the
    // same folder and name.
    if (FNameParts.Drive != Drive) StoreFileName(FNameParts.Drive + FNameParts.Folder + ExtractFileName(FileName()));
  }
  FHeader.BlockSize = BlockSize();
  FHeader.Version = kArchiveVersion;
  FHeader.ArchiveID = TickCount();
  FHeader.ArchiveFlags = TArchiveFlags{afFinalSegment};
  // An empty archive's data ends right after its header.
  FHeader.EndOfData = GetHeaderSize();
  if (Options().Contains(oCompress)) FHeader.ArchiveFlags.Include(afCompressed);
  if (Options().Contains(oCreateSolidArchives)) FHeader.ArchiveFlags.Include(afSolid);
  if (Options().Contains(oCrypt)) {
    EnterCryptKey();
    FHeader.ArchiveFlags.Include(afCrypted);
  }
  CreateArchiveFile();
  // A file named as an executable gets the SFX code even without oWriteSFXCode.
  if (Options().Contains(oWriteSFXCode) || IsExeFile(FileName())) {
    WriteSFXCode(*FStream);
    WriteHeader();
  }
}

bool TCustomArchiver::CompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                    std::int32_t SrcSize) {
  if (OnCompressBlock) return OnCompressBlock(*this, DestBlock, DestSize, SrcBlock, SrcSize, FCompressionLevel);
  // Without a handler the block is copied as it is, and it fails when SrcSize is negative or
  // larger than DestSize; EncodeBlock turns that failure into EArchiverCompress.
  if (SrcSize < 0 || SrcSize > DestSize) return false;
  std::memmove(DestBlock, SrcBlock, static_cast<std::size_t>(SrcSize));
  DestSize = SrcSize;
  return true;
}

void TCustomArchiver::CryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize) {
  // Without a handler the bytes and DestSize are left as they are.
  if (OnCryptBlock) OnCryptBlock(*this, DestBlock, SrcBlock, DestSize, SrcSize);
}

TCustomArchiver::TEncodedBlock TCustomArchiver::EncodeBlock(const std::uint8_t* Data, std::int32_t Length) {
  TEncodedBlock Block;
  std::uint8_t* Payload = FWorkBuffer.data();
  Block.PayloadLength = static_cast<std::int32_t>(FWorkBuffer.size());
  // The compressor runs for every block, also when only raw bytes are kept.
  if (!CompressBlock(Payload, Block.PayloadLength, Data, Length))
    throw EArchiverCompress(Messages().CouldNotCompressBlock);
  // Compressed bytes are kept only when strictly shorter: 4096 bytes compressed to 4200 are stored
  // raw with PayloadLength 4096.
  Block.IsCompressed = FHeader.ArchiveFlags.Contains(afCompressed) && Block.PayloadLength < Length;
  if (!Block.IsCompressed) {
    std::memcpy(Payload, Data, static_cast<std::size_t>(Length));
    Block.PayloadLength = Length;
  }
  // The checksum covers the payload before encryption, so ReadBlock checks it only after
  // decrypting.
  Block.Checksum = ~BlockCRC(kBlockCRCSeed, Payload, static_cast<std::size_t>(Block.PayloadLength));
  if (FCurrentEntry.Flags.Contains(efEncrypted)) {
    EnsureCryptKey();
    const std::int32_t PlainLength = Block.PayloadLength;
    // The handler encrypts in place and may change PayloadLength, which the record then uses.
    CryptBlock(Payload, Payload, Block.PayloadLength, PlainLength);
  }
  return Block;
}

std::int32_t TCustomArchiver::WriteBlockRecord(const TEncodedBlock& Block, const std::uint8_t* Payload) {
  std::uint8_t Head[kBlockRecordHeadSize];
  // The head holds the packed compressed flag and length, then the checksum at offset 4.
  StoreUInt32(Head, static_cast<std::uint32_t>(PackBlockLength(Block.IsCompressed, Block.PayloadLength)));
  StoreUInt32(Head + 4, Block.Checksum);
  FStream->WriteBuffer(Head, sizeof Head);
  FStream->WriteBuffer(Payload, static_cast<std::size_t>(Block.PayloadLength));
  return Block.PayloadLength + kBlockRecordHeadSize;
}

std::int32_t TCustomArchiver::WriteBlock(const std::uint8_t* Data, std::int32_t Length) {
  // The payload lives in FWorkBuffer, so each record must be written before the next block is
  // encoded.
  return WriteBlockRecord(EncodeBlock(Data, Length), FWorkBuffer.data());
}

void TCustomArchiver::SetArchiveComment(const std::string& Comment) {
  if (!PassBusyGuard()) return;
  CheckOpen();
  CheckReadOnly();
  if (!IsEmpty()) Fail(Messages().CommentNotChangeable);
  FHeader.Comment = Comment;
  // The header's size depends on the comment, so the end of the data moves with it.
  FHeader.EndOfData = GetHeaderSize();
  WriteHeader();
  FModified = true;
}

}  // namespace zindora
