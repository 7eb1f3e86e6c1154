/*
 * Folds names to upper case by Unicode code point and finds how a name is really spelled in its
 * folder when the given spelling differs only in letter case. FoldedCase walks the name one UTF-8
 * sequence at a time, upper-casing each code point with the C.UTF-8 tables and copying any byte
 * that starts no valid sequence unchanged. SpelledOnDisk lists the folder and compares folded
 * names, so two spellings match whenever their folded forms are equal.
 */
#include "support/name_case.h"

#include <dirent.h>

#include <clocale>
#include <cwctype>
#include <memory>

#include "support/native_path.h"
#include "support/utf8.h"

namespace zindora {

namespace {

// The Unicode case tables of C.UTF-8, whatever the user's locale says; the
// "C" locale folds ASCII only.
locale_t CaseTables() {
  // Built on the first call and kept for the life of the process; the "C" locale is the fallback
  // when C.UTF-8 cannot be loaded.
  static const locale_t Tables = [] {
    locale_t Loaded = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return Loaded != nullptr ? Loaded : ::newlocale(LC_CTYPE_MASK, "C", nullptr);
  }();
  return Tables;
}

// The code point of the UTF-8 sequence at Name[At] and its length; 0 for a
// byte that starts none.
char32_t DecodeAt(const std::string& Name, std::size_t At, std::size_t& Length) {
  const auto Byte = [&](std::size_t Index) { return static_cast<unsigned char>(Name[Index]); };
  const unsigned char Lead = Byte(At);
  // The lead byte's high bits give the length: 0xC3 >> 5 is 0x6, so 2; 0xE2 >> 4 is 0xE, so 3; a
  // continuation byte or 0xF8 and above gives 0.
  Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 0;
  // A bad lead byte or a sequence running past the end reports one byte and code 0, so the caller
  // copies that byte and moves on by one.
  if (Length == 0 || At + Length > Name.size()) return Length = 1, 0;
  // Keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. For "é" (C3
  // A9), 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 gives 0xE9.
  char32_t Code = Length == 1 ? Lead : Lead & (0x7F >> Length);
  for (std::size_t Next = 1; Next < Length; ++Next) {
    if ((Byte(At + Next) & 0xC0) != 0x80) return Length = 1, 0;
    Code = (Code << 6) | (Byte(At + Next) & 0x3F);
  }
  return Code;
}

}  // namespace

std::string FoldedCase(const std::string& Name) {
  std::string Folded;
  Folded.reserve(Name.size());
  for (std::size_t At = 0; At < Name.size();) {
    std::size_t Length = 0;
    const char32_t Code = DecodeAt(Name, At, Length);
    if (Code == 0)
      Folded += Name[At];
    else
      AppendUtf8(Folded, static_cast<char32_t>(::towupper_l(static_cast<wint_t>(Code), CaseTables())));
    At += Length;
  }
  return Folded;
}

std::string SpelledOnDisk(const std::string& Path) {
  const std::string Folder = ExtractFolder(Path);
  const std::string Name = ExtractFileName(Path);
  const std::unique_ptr<DIR, int (*)(DIR*)> Listing(::opendir(Folder.empty() ? "." : Folder.c_str()), ::closedir);
  if (!Listing) return Path;
  const std::string Folded = FoldedCase(Name);
  std::string Found;
  while (const dirent* Entry = ::readdir(Listing.get())) {
    // An exact match returns at once, even after a folded match has been seen.
    if (Entry->d_name == Name) return Path;
    // Only the first folded match in readdir order is kept, and that order is not sorted.
    if (Found.empty() && FoldedCase(Entry->d_name) == Folded) Found = Entry->d_name;
  }
  // Folder keeps its trailing separator, so plain concatenation rebuilds the path.
  return Found.empty() ? Path : Folder + Found;
}

}  // namespace zindora
