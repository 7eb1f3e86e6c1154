// Notes of an ELF program file (its SHT_NOTE sections), read without loading
// the program, and the version note with which a Linux program carries what a
// Windows program keeps in its version resource.
//
// The version note has the owner "Zindora" and type 1; its descriptor is a
// run of "Key=Value" strings, each ended by a NUL, padded with NULs to whole
// 4-byte units. A value may be padded with spaces so that a build step can
// fill it in place after linking (the self-extractor's "SFXCodeSize"), which
// is why FindElfNote reports where the descriptor lies in the file.
// ReadVersionInfo (version_info.h) reads this note for ELF files.
//
// Only little-endian ELF files (32- and 64-bit) are understood; anything else
// has no notes. Every offset and size is checked against the file and no
// note section larger than 64 KiB is read. Nothing here raises: a file that
// cannot be used gives no note. Calls may run on any threads at once.
//
//   if (const auto Note = zindora::FindElfNote("zindora-sfx", zindora::kVersionNoteOwner,
//                                              zindora::kVersionNoteType))
//     for (const auto& [Key, Value] : zindora::ParseVersionNote(Note->Desc)) ...;
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zindora {

inline constexpr std::string_view kVersionNoteOwner = "Zindora";
inline constexpr std::uint32_t kVersionNoteType = 1;

struct TElfNote {
  std::uint64_t DescOffset = 0;  // where the descriptor starts in the file
  std::vector<std::uint8_t> Desc;
};

// The first note of type Type whose owner is Owner, searched in the note
// sections in file order; std::nullopt when there is none.
[[nodiscard]] std::optional<TElfNote> FindElfNote(const std::string& FileName, std::string_view Owner,
                                                  std::uint32_t Type);

// The Key=Value strings of a version note descriptor in order, values without
// leading and trailing spaces. A string without "=" is passed over; parsing
// stops at the first empty string (the padding) or the descriptor's end.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> ParseVersionNote(std::span<const std::uint8_t> Desc);

}  // namespace zindora
