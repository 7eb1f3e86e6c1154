// TArchiver: the concrete archive component. It adds the built-in block
// codec to the family: zlib streams at the level CompressionLevel selects,
// and Blowfish encryption of payloads under the archive's key.
//
// Each block transform first offers its work to the matching event
// (OnCompressBlock, OnCryptBlock, OnUncompressBlock, OnDecryptBlock); the
// built-in codec runs only when the event is not assigned.
//
//   TArchiver Archive;
//   Archive.SetFileName("box.diz");
//   Archive.SetCompressionLevel(clMaximum);
//   Archive.Open();
#pragma once

#include <memory>
#include <string>

#include "engine/block_codec.h"
#include "engine/custom_archiver.h"

namespace zindora {

class TArchiver : public TCustomArchiver {
 public:
  TArchiver();
  ~TArchiver() override;
  [[nodiscard]] const char* ClassName() const override { return "TArchiver"; }

 protected:
  // Room for a block's zlib stream: BlockSize plus one percent.
  [[nodiscard]] std::int32_t GetBufferSize() const override { return FHeader.BlockSize + FHeader.BlockSize / 100; }
  // zlib's level for CompressionLevel: 9, -1 (zlib's default, 6), 5, 1, 0.
  [[nodiscard]] int GetCompressionLevel() const override;

  [[nodiscard]] bool CompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                   std::int32_t SrcSize) override;
  [[nodiscard]] bool UncompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                     std::int32_t SrcSize) override;
  // Raises EArchiver when the key has fewer than 8 or more than 65
  // characters: the cipher would then run unkeyed and the data would be
  // readable without the key.
  void CryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize) override;
  // Any key is accepted for reading, so archives written before stay readable.
  void DecryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize) override;
  [[nodiscard]] bool HasBuiltInCodec(bool Writing) const override;
  [[nodiscard]] const TBlowfishSchedule* BuiltInSchedule(bool Writing) override;

 private:
  // The key schedule of the current key, computed once per key.
  [[nodiscard]] const TBlowfishSchedule& ScheduleOfCryptKey();
  // Raises EArchiver when CryptKey cannot key the cipher.
  void CheckCryptKey() const;

  TBlockCompressor FCompressor;
  TBlockDecompressor FDecompressor;
  std::string FScheduleKey;
  std::unique_ptr<TBlowfishSchedule> FSchedule;
};

}  // namespace zindora
