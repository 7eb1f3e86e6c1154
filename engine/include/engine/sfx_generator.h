// The SFX generators: what an archive component attaches (SetSFXGenerator)
// to write and read self-extracting programs. Such a program is the
// extractor's code (the stub), its tag record (sfx_tag.h) and an ordinary
// archive, in that order; the archive starts at CodeSize + TagSize, sizes the
// generator takes from the program's version information ("SFXCodeSize",
// "TagInfoSize").
//
// TCustomSFXGenerator is the frame and writes nothing. TSFXGenerator writes
// the stub it is given and keeps the tag the application edits (TagInfo).
//
// Ownership: a generator does not own the archive components it is attached
// to, nor do they own it; a generator that is destroyed detaches itself from
// them. TSFXGenerator only refers to the stub bytes, which must outlive it
// (the embedded stub has static lifetime). Threading: like the components,
// one thread at a time, the one that drives the components it serves.
//
//   TSFXGenerator Generator(SFXStubResource());  // from zindora_sfx_resource
//   Generator.TagInfo().CommandLine = "setup.sh|--quiet";
//   TArchiver Archive;
//   Archive.SetSFXGenerator(&Generator);
//   Archive.SetFileName("box.diz");
//   if (!Archive.MakeSFXArchive()) ...;          // writes box.exe beside it
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/language.h"
#include "engine/sfx_tag.h"
#include "support/file_stream.h"

namespace zindora {

class TCustomExtractor;

// The program file MakeSFXArchive writes for ArchiveFileName: the same name
// with the extension ".exe".
[[nodiscard]] std::string SFXProgramFileName(const std::string& ArchiveFileName);

class TCustomSFXGenerator {
 public:
  TCustomSFXGenerator() = default;
  // Detaches from every component it is attached to.
  virtual ~TCustomSFXGenerator();
  TCustomSFXGenerator(const TCustomSFXGenerator&) = delete;
  TCustomSFXGenerator& operator=(const TCustomSFXGenerator&) = delete;

  [[nodiscard]] TLanguage Language() const { return FLanguage; }
  // Stores Value, then LanguageChanged.
  void SetLanguage(TLanguage Value);

  // Sizes assumed for a program file that does not exist yet.
  [[nodiscard]] std::int32_t DefaultTagSize() const { return FDefaultTagSize; }
  void SetDefaultTagSize(std::int32_t Value) { FDefaultTagSize = Value; }
  [[nodiscard]] std::int32_t DefaultCodeSize() const { return FDefaultCodeSize; }
  void SetDefaultCodeSize(std::int32_t Value) { FDefaultCodeSize = Value; }
  // Sizes of the program file last passed to ReadSizes.
  [[nodiscard]] std::int32_t TagSize() const { return FTagSize; }
  [[nodiscard]] std::int32_t CodeSize() const { return FCodeSize; }

  // CodeSize and TagSize of FileName from its version information
  // ("SFXCodeSize", "TagInfoSize"; 0 for a missing or malformed value), or
  // the defaults when the file does not exist or is empty (a name reserved
  // for a program about to be written).
  void ReadSizes(const std::string& FileName);

  virtual void LanguageChanged() {}
  // Writes the stub and the tag at Stream's position; nothing here.
  virtual void WriteCodeAndTag(TStream& Stream);
  // Sets the FileSize of the tag stored in Stream (a program file) to the
  // stream's size; nothing here.
  virtual void UpdateTag(TStream& Stream);

 private:
  friend class TCustomExtractor;  // keeps FUsers in step with its attachment

  TLanguage FLanguage = lgAutomatic;
  std::int32_t FDefaultTagSize = 0;
  std::int32_t FDefaultCodeSize = 0;
  std::int32_t FTagSize = 0;
  std::int32_t FCodeSize = 0;
  std::vector<TCustomExtractor*> FUsers;
};

class TSFXGenerator : public TCustomSFXGenerator {
 public:
  // Stub: the extractor program's bytes, copied unchanged into every program
  // file; empty when there is none (then nothing is written). DefaultCodeSize
  // becomes its size, DefaultTagSize 315.
  explicit TSFXGenerator(std::span<const std::uint8_t> Stub = {});

  // Size of the stub, 0 when there is none.
  [[nodiscard]] std::int32_t StubSize() const { return static_cast<std::int32_t>(FStub.size()); }
  // The tag written behind the stub; edit it between operations.
  [[nodiscard]] TSFXTagInfo& TagInfo() { return FTagInfo; }
  [[nodiscard]] const TSFXTagInfo& TagInfo() const { return FTagInfo; }

  // Copies Language into TagInfo's LanguageCode.
  void LanguageChanged() override;
  // Without a stub writes nothing; otherwise the stub and TagInfo with
  // FileSize 0. Raises the stream's write error.
  void WriteCodeAndTag(TStream& Stream) override;
  // Rewrites the FileSize of the tag stored at CodeSize; the other fields
  // keep the bytes stored in the file. Does nothing unless CodeSize is
  // positive and TagSize covers FileSize: the bytes at a wrong offset belong
  // to the archive. Raises the stream's read and write errors.
  void UpdateTag(TStream& Stream) override;

 private:
  std::span<const std::uint8_t> FStub;
  TSFXTagInfo FTagInfo;
};

}  // namespace zindora
