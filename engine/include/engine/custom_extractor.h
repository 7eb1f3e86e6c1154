// TCustomExtractor: the reading layer of the archive component family. It
// opens archives shared with other readers, and declares the block
// transforms of reading (DecryptBlock, then UncompressBlock), whose built-in
// form here passes the data through unchanged; TArchiver supplies the real
// codec. Directory reading, extraction and integrity checks build on it.
#pragma once

#include <memory>
#include <string>

#include "engine/archiver_root.h"

namespace zindora {

class TCustomExtractor : public TArchiverRoot {
 public:
  TCustomExtractor();
  [[nodiscard]] const char* ClassName() const override { return "TCustomExtractor"; }
  void Assign(const TArchiverRoot& Source) override;

  [[nodiscard]] const std::string& ExtractPath() const { return FExtractPath; }
  void SetExtractPath(const std::string& Value) { FExtractPath = Value; }
  [[nodiscard]] TExtrMessages& Messages() { return static_cast<TExtrMessages&>(TArchiverRoot::Messages()); }
  [[nodiscard]] const TExtrMessages& Messages() const {
    return static_cast<const TExtrMessages&>(TArchiverRoot::Messages());
  }

 protected:
  explicit TCustomExtractor(std::unique_ptr<TExtrMessages> Catalogue);

  void StartOperation() override;
  [[nodiscard]] TArchiveOpenMode GetOpenMode() const override { return TArchiveOpenMode::ReadDenyWrite; }

  // Inflates SrcSize bytes into DestBlock (DestSize: capacity in, length out).
  [[nodiscard]] virtual bool UncompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                             std::int32_t SrcSize);
  // Decrypts in place (DestBlock == SrcBlock); DestSize: length in and out.
  virtual void DecryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize, std::int32_t SrcSize);

  // Reads the block record at the stream's position and decodes it for
  // CurrentEntry into Dest (room for BlockSize bytes); returns its length.
  // Raises EArchiverBadCRC (EArchiverBadKey for an encrypted entry) when the
  // checksum does not match or the record is damaged, EArchiverUncompress
  // when the payload does not inflate.
  std::int32_t ReadBlock(std::uint8_t* Dest);

  // The overwrite question was answered "yes to all" in this operation.
  bool FOverwriteYesToAll = false;

 private:
  std::string FExtractPath;
};

}  // namespace zindora
