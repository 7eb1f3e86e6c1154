/*
 * Encrypts, decrypts, compresses and decompresses blocks with the class's own compressor,
 * decompressor and Blowfish schedule, unless the application set the matching handler, in which
 * case the base class's handler path runs instead. The Blowfish schedule is built from the current
 * key and cached with a copy of that key, so it is rebuilt only after the key changes.
 */
#include "engine/archiver.h"

#include <cstring>

#include "engine/text_format.h"

namespace zindora {

TArchiver::TArchiver() = default;

TArchiver::~TArchiver() {
  // The cached key is a secret: leave no copy in freed memory.
  std::fill(FScheduleKey.begin(), FScheduleKey.end(), '\0');
}

// clNormal and any value outside the listed levels give -1.
int TArchiver::GetCompressionLevel() const {
  switch (CompressionLevel()) {
    case clMaximum:
      return 9;
    case clNormal:
      return -1;
    case clFast:
      return 5;
    case clSuperFast:
      return 1;
    case clNone:
      return 0;
  }
  return -1;
}

bool TArchiver::CompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock, std::int32_t SrcSize) {
  if (OnCompressBlock) return TCustomArchiver::CompressBlock(DestBlock, DestSize, SrcBlock, SrcSize);
  return FCompressor.Compress(DestBlock, DestSize, DestSize, SrcBlock, SrcSize, GetCompressionLevel());
}

bool TArchiver::UncompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock, std::int32_t SrcSize) {
  if (OnUncompressBlock) return TCustomExtractor::UncompressBlock(DestBlock, DestSize, SrcBlock, SrcSize);
  return FDecompressor.Decompress(DestBlock, DestSize, DestSize, SrcBlock, SrcSize);
}

// Encryption works in place, so the source is first copied into the destination; DestSize receives
// the payload size that EncryptPayload returns.
void TArchiver::CryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize) {
  if (OnCryptBlock) {
    TCustomArchiver::CryptBlock(DestBlock, SrcBlock, DestSize, SrcSize);
    return;
  }
  CheckCryptKey();
  if (DestBlock != SrcBlock) std::memmove(DestBlock, SrcBlock, static_cast<std::size_t>(SrcSize));
  DestSize = EncryptPayload(static_cast<std::uint8_t*>(DestBlock), SrcSize, ScheduleOfCryptKey());
}

// Unlike encryption, the key length is not checked here; whatever key is set is used.
void TArchiver::DecryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize) {
  if (OnDecryptBlock) {
    TCustomExtractor::DecryptBlock(DestBlock, SrcBlock, DestSize, SrcSize);
    return;
  }
  if (DestBlock != SrcBlock) std::memmove(DestBlock, SrcBlock, static_cast<std::size_t>(SrcSize));
  DestSize = DecryptPayload(static_cast<std::uint8_t*>(DestBlock), SrcSize, ScheduleOfCryptKey());
}

// True only when neither handler for that direction is set.
bool TArchiver::HasBuiltInCodec(bool Writing) const {
  return Writing ? !OnCompressBlock && !OnCryptBlock : !OnUncompressBlock && !OnDecryptBlock;
}

// Only writing checks the key length, so an archive can still be read with a key outside the
// limits.
const TBlowfishSchedule* TArchiver::BuiltInSchedule(bool Writing) {
  if (Writing) CheckCryptKey();
  return &ScheduleOfCryptKey();
}

void TArchiver::CheckCryptKey() const {
  if (!TBlowfishSchedule::IsUsableKey(FCryptKey))
    Fail(FormatText(Messages().KeyLengthUnsupported, {static_cast<std::int64_t>(TBlowfishSchedule::MinKeyLength),
                                                      static_cast<std::int64_t>(TBlowfishSchedule::MaxKeyLength)}));
}

// Comparing with the stored key copy means a key changed between blocks, say from "abc" to "abd",
// builds a fresh schedule.
const TBlowfishSchedule& TArchiver::ScheduleOfCryptKey() {
  if (!FSchedule || FScheduleKey != FCryptKey) {
    FSchedule = std::make_unique<TBlowfishSchedule>(TBlowfishSchedule::FromKey(FCryptKey));
    FScheduleKey = FCryptKey;
  }
  return *FSchedule;
}

}  // namespace zindora
