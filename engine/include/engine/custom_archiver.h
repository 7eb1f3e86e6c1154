// TCustomArchiver: the writing layer of the archive component family. It
// opens archives for writing (alone), creates new archives, and declares
// the block transforms of writing (CompressBlock, then CryptBlock), whose
// built-in form here passes the data through unchanged; TArchiver supplies
// the real codec. Adding and deleting files build on it.
#pragma once

#include <memory>

#include "engine/custom_extractor.h"

namespace zindora {

enum TCompressionLevel : std::uint8_t { clMaximum, clNormal, clFast, clSuperFast, clNone };
enum TAddMode : std::uint8_t { amAdd, amAddAndReplace, amUpdate, amFreshen };
enum TPathStorage : std::uint8_t { psNone, psWhole, psRelative };

class TCustomArchiver : public TCustomExtractor {
 public:
  TCustomArchiver();
  [[nodiscard]] const char* ClassName() const override { return "TCustomArchiver"; }
  void Assign(const TArchiverRoot& Source) override;

  [[nodiscard]] TCompressionLevel CompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(TCompressionLevel Value) { FCompressionLevel = Value; }
  [[nodiscard]] TAddMode AddMode() const { return FAddMode; }
  void SetAddMode(TAddMode Value) { FAddMode = Value; }
  [[nodiscard]] TPathStorage PathStorage() const { return FPathStorage; }
  void SetPathStorage(TPathStorage Value) { FPathStorage = Value; }
  [[nodiscard]] std::int32_t MinFreeSpace() const { return FMinFreeSpace; }
  void SetMinFreeSpace(std::int32_t Value) { FMinFreeSpace = Value; }
  [[nodiscard]] TArchMessages& Messages() { return static_cast<TArchMessages&>(TArchiverRoot::Messages()); }
  [[nodiscard]] const TArchMessages& Messages() const {
    return static_cast<const TArchMessages&>(TArchiverRoot::Messages());
  }

 protected:
  explicit TCustomArchiver(std::unique_ptr<TArchMessages> Catalogue);

  [[nodiscard]] TArchiveOpenMode GetOpenMode() const override { return TArchiveOpenMode::ReadWrite; }
  // A new, empty archive named FileName.
  void CreateArchive() override;

  // Compresses into DestBlock (DestSize: capacity in, length out); false
  // when the block cannot be compressed.
  [[nodiscard]] virtual bool CompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                           std::int32_t SrcSize);
  // Encrypts in place (DestBlock == SrcBlock); DestSize: length in and out.
  virtual void CryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize);
  // The level handed to the compressor.
  [[nodiscard]] virtual int GetCompressionLevel() const { return static_cast<int>(FCompressionLevel); }
  // Encodes Length bytes of Data for CurrentEntry and writes the block
  // record at the stream's position; returns the record's length (payload
  // + 8). Raises EArchiverCompress when the compressor fails.
  std::int32_t WriteBlock(const std::uint8_t* Data, std::int32_t Length);

  // Writes the self-extracting prefix at the start of Stream.
  virtual void WriteSFXCode(TStream& Stream);

 private:
  TCompressionLevel FCompressionLevel = clNormal;
  TAddMode FAddMode = amAdd;
  TPathStorage FPathStorage = psRelative;
  std::int32_t FMinFreeSpace = 1048576;
};

}  // namespace zindora
