// The version resource (VS_VERSIONINFO) of a Windows program file, read
// without Windows, or the version note of a Linux (ELF) program, which
// carries the same keys (elf_note.h): the SFX generator takes "SFXCodeSize"
// and "TagInfoSize" from its stub this way.
//
// TVersionInfo is a plain ordered list of name=value lines that the caller
// owns. ReadVersionInfo parses the PE file itself (PE32 and PE32+), checks
// every offset and length it meets against the file, never reads more than
// the file holds nor more than 64 KiB of the resource, and never raises: a
// file it cannot use gives an empty list. A file that is no PE image is read
// as an ELF file. Calls on distinct lists may run on
// any threads at once.
//
//   zindora::TVersionInfo Info;
//   zindora::ReadVersionInfo("stub.exe", Info);
//   const auto CodeSize = Info.Value("SFXCodeSize");  // std::nullopt if absent
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zindora {

class TVersionInfo {
 public:
  using TLine = std::pair<std::string, std::string>;

  void Clear() { FLines.clear(); }
  // Replaces the value of the line called Name, or appends a line.
  void SetValue(std::string_view Name, std::string Value);
  // The value of the line called Name (ASCII case ignored, as Windows does for
  // resource keys); std::nullopt when there is none.
  [[nodiscard]] std::optional<std::string> Value(std::string_view Name) const;

  [[nodiscard]] const std::vector<TLine>& Lines() const { return FLines; }
  [[nodiscard]] bool Empty() const { return FLines.empty(); }

 private:
  std::vector<TLine> FLines;
};

// Clears List, then appends Key=Value for each of "CompanyName",
// "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
// "OriginalFileName", "ProductName", "ProductVersion", "Author", "Comment",
// "SFXCodeSize" and "TagInfoSize" (in that order) found in the string table
// of the resource's first translation (or in the ELF version note, values
// without surrounding spaces). Keys match regardless of ASCII case; values
// are UTF-8. A key that is missing or has an empty value gives no line.
void ReadVersionInfo(const std::string& FileName, TVersionInfo& List);

}  // namespace zindora
