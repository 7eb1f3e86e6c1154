#include "engine/custom_archiver.h"

#include <cstring>

#include "support/block_crc.h"
#include "support/native_path.h"
#include "support/stream_io.h"

namespace zindora {

TCustomArchiver::TCustomArchiver() : TCustomArchiver(std::make_unique<TArchMessages>()) {}

TCustomArchiver::TCustomArchiver(std::unique_ptr<TArchMessages> Catalogue) : TCustomExtractor(std::move(Catalogue)) {}

void TCustomArchiver::Assign(const TArchiverRoot& Source) {
  if (const auto* Archiver = dynamic_cast<const TCustomArchiver*>(&Source)) {
    FCompressionLevel = Archiver->FCompressionLevel;
    FMinFreeSpace = Archiver->FMinFreeSpace;
    FPathStorage = Archiver->FPathStorage;
  }
  TCustomExtractor::Assign(Source);
}

void TCustomArchiver::CreateArchive() {
  TOptions CreationOptions = Options();
  SetOptions(CreationOptions.Exclude(oOpenSingleSegment));
  FHeader = TArchiveHeader{};
  FHeader.Segment = 1;
  FHeader.BlockSize = BlockSize();
  FHeader.Version = kArchiveVersion;
  FHeader.ArchiveID = TickCount();
  FHeader.ArchiveFlags = TArchiveFlags{afFinalSegment};
  FHeader.EndOfData = GetHeaderSize();
  if (Options().Contains(oCompress)) FHeader.ArchiveFlags.Include(afCompressed);
  if (Options().Contains(oCreateSolidArchives)) FHeader.ArchiveFlags.Include(afSolid);
  if (Options().Contains(oCrypt)) {
    EnterCryptKey();
    FHeader.ArchiveFlags.Include(afCrypted);
  }
  CreateArchiveFile();
  if (Options().Contains(oWriteSFXCode) || IsExeFile(FileName())) {
    WriteSFXCode(*FStream);
    WriteHeader();
  }
}

bool TCustomArchiver::CompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                    std::int32_t SrcSize) {
  if (OnCompressBlock) return OnCompressBlock(*this, DestBlock, DestSize, SrcBlock, SrcSize, FCompressionLevel);
  if (SrcSize < 0 || SrcSize > DestSize) return false;
  std::memmove(DestBlock, SrcBlock, static_cast<std::size_t>(SrcSize));
  DestSize = SrcSize;
  return true;
}

void TCustomArchiver::CryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize,
                                 std::int32_t SrcSize) {
  if (OnCryptBlock) OnCryptBlock(*this, DestBlock, SrcBlock, DestSize, SrcSize);
}

std::int32_t TCustomArchiver::WriteBlock(const std::uint8_t* Data, std::int32_t Length) {
  std::uint8_t* Payload = FWorkBuffer.data();
  std::int32_t PayloadLength = static_cast<std::int32_t>(FWorkBuffer.size());
  // The compressor runs for every block, also when only raw bytes are kept.
  if (!CompressBlock(Payload, PayloadLength, Data, Length)) throw EArchiverCompress(Messages().CouldNotCompressBlock);
  const bool IsCompressed = FHeader.ArchiveFlags.Contains(afCompressed) && PayloadLength < Length;
  if (!IsCompressed) {
    std::memcpy(Payload, Data, static_cast<std::size_t>(Length));
    PayloadLength = Length;
  }
  const std::uint32_t Checksum = ~BlockCRC(kBlockCRCSeed, Payload, static_cast<std::size_t>(PayloadLength));
  if (FCurrentEntry.Flags.Contains(efEncrypted)) {
    EnsureCryptKey();
    const std::int32_t PlainLength = PayloadLength;
    CryptBlock(Payload, Payload, PayloadLength, PlainLength);
  }
  std::uint8_t Head[kBlockRecordHeadSize];
  StoreUInt32(Head, static_cast<std::uint32_t>(PackBlockLength(IsCompressed, PayloadLength)));
  StoreUInt32(Head + 4, Checksum);
  FStream->WriteBuffer(Head, sizeof Head);
  FStream->WriteBuffer(Payload, static_cast<std::size_t>(PayloadLength));
  return PayloadLength + kBlockRecordHeadSize;
}

void TCustomArchiver::WriteSFXCode(TStream& Stream) {
  Stream.SetPosition(0);
  if (OnWriteSFXCode) OnWriteSFXCode(*this, Stream);
}

}  // namespace zindora
