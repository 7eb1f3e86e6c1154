#include "engine/custom_extractor.h"

#include <algorithm>
#include <cstring>

#include "support/block_crc.h"
#include "support/stream_io.h"

namespace zindora {

TCustomExtractor::TCustomExtractor() : TCustomExtractor(std::make_unique<TExtrMessages>()) {}

TCustomExtractor::TCustomExtractor(std::unique_ptr<TExtrMessages> Catalogue) : TArchiverRoot(std::move(Catalogue)) {}

void TCustomExtractor::Assign(const TArchiverRoot& Source) {
  TArchiverRoot::Assign(Source);
  if (const auto* Extractor = dynamic_cast<const TCustomExtractor*>(&Source)) FExtractPath = Extractor->FExtractPath;
}

void TCustomExtractor::StartOperation() {
  if (!IsBusy()) FOverwriteYesToAll = false;
  TArchiverRoot::StartOperation();
}

bool TCustomExtractor::UncompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                       std::int32_t SrcSize) {
  if (OnUncompressBlock) return OnUncompressBlock(*this, DestBlock, DestSize, SrcBlock, SrcSize);
  if (SrcSize < 0 || SrcSize > DestSize) return false;
  std::memmove(DestBlock, SrcBlock, static_cast<std::size_t>(SrcSize));
  DestSize = SrcSize;
  return true;
}

void TCustomExtractor::DecryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize,
                                    std::int32_t SrcSize) {
  if (OnDecryptBlock) OnDecryptBlock(*this, DestBlock, SrcBlock, DestSize, SrcSize);
}

std::int32_t TCustomExtractor::ReadBlock(std::uint8_t* Dest) {
  const bool Encrypted = FCurrentEntry.Flags.Contains(efEncrypted);
  // Garbage from a wrong key looks like damage; an encrypted entry blames the key.
  const auto Corrupted = [&]() {
    if (Encrypted) throw EArchiverBadKey(Messages().BadKey);
    throw EArchiverBadCRC(Messages().BadCRC);
  };
  const TBlockLength Length = UnpackBlockLength(ReadInt32(*FStream));
  const std::uint32_t StoredChecksum = static_cast<std::uint32_t>(ReadInt32(*FStream));
  // A payload longer than the buffer cannot have been written: damage.
  if (Length.Length <= 0 || Length.Length > static_cast<std::int32_t>(FSourceBuffer.size())) Corrupted();
  std::uint8_t* Payload = FSourceBuffer.data();
  FStream->ReadBuffer(Payload, static_cast<std::size_t>(Length.Length));
  std::int32_t PlainLength = Length.Length;
  if (Encrypted) {
    EnsureCryptKey();
    DecryptBlock(Payload, Payload, PlainLength, Length.Length);
  }
  if (PlainLength < 0 || PlainLength > Length.Length ||
      ~BlockCRC(kBlockCRCSeed, Payload, static_cast<std::size_t>(PlainLength)) != StoredChecksum)
    Corrupted();
  if (Length.IsCompressed) {
    std::int32_t Produced = FHeader.BlockSize;
    if (!UncompressBlock(Dest, Produced, Payload, PlainLength))
      throw EArchiverUncompress(Messages().CouldNotUncompressBlock);
    return Produced;
  }
  if (PlainLength > FHeader.BlockSize) Corrupted();
  std::memcpy(Dest, Payload, static_cast<std::size_t>(PlainLength));
  return PlainLength;
}

}  // namespace zindora
