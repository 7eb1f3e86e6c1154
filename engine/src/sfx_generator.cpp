/*
 * Builds and maintains the program prefix of self-extracting archives. The base generator learns
 * an existing program's code and tag sizes from its version values, or falls back to defaults, and
 * keeps a list of the extractors that use it. TSFXGenerator writes a fixed stub followed by an
 * encoded tag whose file-size field starts at zero. UpdateTag patches that field in place once the
 * archive has been copied behind the prefix.
 */
#include "engine/sfx_generator.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/custom_extractor.h"
#include "support/stream_io.h"
#include "support/version_info.h"

namespace zindora {

namespace {

// A decimal version value; 0 when missing or not a whole number in range.
std::int32_t SizeValue(const TVersionInfo& Info, std::string_view Key) {
  // Example: "12a" parses 12 but stops short of the end, so it gives 0; "-5" parses but fails the
  // range test and also gives 0.
  const std::optional<std::string> Text = Info.Value(Key);
  if (!Text) return 0;
  std::int32_t Value = 0;
  const auto [End, Error] = std::from_chars(Text->data(), Text->data() + Text->size(), Value);
  return Error == std::errc{} && End == Text->data() + Text->size() && Value >= 0 ? Value : 0;
}

}  // namespace

TCustomSFXGenerator::~TCustomSFXGenerator() {
  // Detaching edits FUsers: walk a copy.
  for (TCustomExtractor* User : std::vector(FUsers)) User->SetSFXGenerator(nullptr);
}

void TCustomSFXGenerator::SetLanguage(TLanguage Value) {
  FLanguage = Value;
  LanguageChanged();
}

void TCustomSFXGenerator::ReadSizes(const std::string& FileName) {
  struct stat Info {};
  // An empty file is a name reserved for a program about to be written.
  if (::stat(FileName.c_str(), &Info) != 0 || Info.st_size == 0) {
    // WriteSFXProgram relies on these defaults, because it names the program before any byte of it
    // is written.
    FCodeSize = FDefaultCodeSize;
    FTagSize = FDefaultTagSize;
    return;
  }
  TVersionInfo Version;
  ReadVersionInfo(FileName, Version);
  // A file lacking these values, or holding malformed ones, gets sizes of 0, which DetectSFX
  // treats as a program with no prefix.
  FCodeSize = SizeValue(Version, "SFXCodeSize");
  FTagSize = SizeValue(Version, "TagInfoSize");
}

// With only the base writer no code is written, so WriteSFXProgram finds the stream still at 0 and
// discards the program.
void TCustomSFXGenerator::WriteCodeAndTag(TStream&) {}

void TCustomSFXGenerator::UpdateTag(TStream&) {}

// The defaults describe exactly what WriteCodeAndTag emits: the stub, then one encoded tag.
TSFXGenerator::TSFXGenerator(std::span<const std::uint8_t> Stub) : FStub(Stub) {
  SetDefaultCodeSize(StubSize());
  SetDefaultTagSize(kSFXTagSize);
  FTagInfo.LanguageCode = static_cast<std::uint8_t>(Language());
}

void TSFXGenerator::LanguageChanged() { FTagInfo.LanguageCode = static_cast<std::uint8_t>(Language()); }

void TSFXGenerator::WriteCodeAndTag(TStream& Stream) {
  // With an empty stub not even the tag is written, so the stream stays at position 0.
  if (FStub.empty()) return;
  Stream.WriteBuffer(FStub.data(), FStub.size());
  FTagInfo.FileSize = 0;
  const auto Tag = EncodeSFXTag(FTagInfo);
  Stream.WriteBuffer(Tag.data(), Tag.size());
}

void TSFXGenerator::UpdateTag(TStream& Stream) {
  constexpr auto FileSizeEnd = static_cast<std::int32_t>(kSFXTagFileSizeOffset + 4);
  // Nothing is touched unless the tag holds the whole four-byte file-size field.
  if (CodeSize() <= 0 || TagSize() < FileSizeEnd) return;
  std::array<std::uint8_t, kSFXTagSize> Tag{};
  const auto Length = static_cast<std::size_t>(std::min(kSFXTagSize, TagSize()));
  Stream.SetPosition(CodeSize());
  Stream.ReadBuffer(Tag.data(), Length);
  // The stream's total size goes into the field, and the stream is left just past the tag;
  // RefreshSFXTag moves it back afterwards.
  StoreUInt32(Tag.data() + kSFXTagFileSizeOffset, static_cast<std::uint32_t>(Stream.Size()));
  Stream.SetPosition(CodeSize());
  Stream.WriteBuffer(Tag.data(), Length);
}

}  // namespace zindora
