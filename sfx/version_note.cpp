// The version note of the self-extractor: what the Windows stub keeps in its
// version resource. "SFXCodeSize" starts as spaces; the build fills in the
// program's final size once it is linked (tools/stamp_sfx_code_size), since
// the size is not known before.
#include <cstddef>
#include <cstdint>

#include "engine/sfx_tag.h"
#include "support/elf_note.h"

namespace {

constexpr char KDesc[] =
    "SFXCodeSize=                \0"  // 16 spaces, the field the build fills in
    "TagInfoSize=315\0"
    "FileDescription=Zindora self-extractor\0"
    "ProductName=Zindora\0";
static_assert(zindora::kSFXTagSize == 315, "TagInfoSize announces the tag record's size");

constexpr std::size_t Padded(std::size_t Size) { return (Size + 3) / 4 * 4; }

struct TVersionNote {
  std::uint32_t NameSize;
  std::uint32_t DescSize;
  std::uint32_t Type;
  char Name[Padded(zindora::kVersionNoteOwner.size() + 1)];
  char Desc[Padded(sizeof KDesc)];
};

constexpr TVersionNote MakeNote() {
  TVersionNote Note{static_cast<std::uint32_t>(zindora::kVersionNoteOwner.size() + 1),
                    static_cast<std::uint32_t>(Padded(sizeof KDesc)),
                    zindora::kVersionNoteType,
                    {},
                    {}};
  for (std::size_t Index = 0; Index < zindora::kVersionNoteOwner.size(); ++Index)
    Note.Name[Index] = zindora::kVersionNoteOwner[Index];
  for (std::size_t Index = 0; Index < sizeof KDesc; ++Index) Note.Desc[Index] = KDesc[Index];
  return Note;
}

// Kept by the linker although nothing refers to it: the note is read from the file.
[[gnu::section(".note.zindora.version"), gnu::used, gnu::aligned(4)]] const TVersionNote KVersionNote = MakeNote();

}  // namespace
