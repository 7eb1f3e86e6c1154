// Writes a linked self-extractor's own size into the "SFXCodeSize" field of
// its version note. The field is reserved as spaces when the program is
// compiled, because its final size is only known after linking; filling it
// in place leaves the size unchanged.
//
//   stamp_sfx_code_size PROGRAM
#include <cstdio>
#include <string>
#include <string_view>

#include "support/elf_note.h"
#include "support/file_info.h"
#include "support/file_stream.h"

namespace {

constexpr std::string_view KField = "SFXCodeSize=";

int Fail(const std::string& Text) {
  std::fprintf(stderr, "stamp_sfx_code_size: %s\n", Text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: stamp_sfx_code_size PROGRAM");
  const std::string Program = argv[1];
  const auto Note = zindora::FindElfNote(Program, zindora::kVersionNoteOwner, zindora::kVersionNoteType);
  if (!Note) return Fail(Program + " has no version note");
  const std::string_view Desc(reinterpret_cast<const char*>(Note->Desc.data()), Note->Desc.size());
  const std::size_t Key = Desc.find(KField);
  if (Key == std::string_view::npos) return Fail(Program + ": the version note has no " + std::string(KField));
  const std::size_t Start = Key + KField.size();
  const std::size_t End = Desc.find('\0', Start);
  if (End == std::string_view::npos) return Fail(Program + ": the SFXCodeSize field is not ended");

  std::string Value = std::to_string(zindora::FileSizeOf(Program));
  if (Value.size() > End - Start) return Fail(Program + ": the SFXCodeSize field is too narrow");
  Value.resize(End - Start, ' ');
  try {
    zindora::TFileStream File(Program, zindora::TFileMode::ReadWrite);
    File.SetPosition(static_cast<std::int64_t>(Note->DescOffset + Start));
    File.WriteBuffer(Value.data(), Value.size());
  } catch (const zindora::EStreamError& Error) {
    return Fail(Error.what());
  }
  return 0;
}
