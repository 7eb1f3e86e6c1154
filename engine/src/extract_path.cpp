/*
 * Splits a decoded stored name into a relative folder and a file name, dropping a drive colon,
 * leading separators and empty or "." components, and marking a name with ".." or a NUL as unsafe.
 */
#include "extract_path.h"

#include <string_view>

namespace zindora::detail {

namespace {

constexpr std::string_view kSeparators = "\\/";

bool IsDriveLetter(char Character) {
  return (Character >= 'A' && Character <= 'Z') || (Character >= 'a' && Character <= 'z');
}

}  // namespace

TExtractName SplitExtractName(const std::string& NativeName) {
  TExtractName Result;
  // A NUL would cut the path short where the system sees it.
  if (NativeName.find('\0') != std::string::npos) {
    Result.Safe = false;
    return Result;
  }
  std::string_view Rest = NativeName;
  // A drive letter keeps only its letter as a folder: "C:" gives "C/".
  if (Rest.size() >= 2 && IsDriveLetter(Rest[0]) && Rest[1] == ':') {
    Result.Folder = std::string(1, Rest[0]) + "/";
    Rest.remove_prefix(2);
  }
  // Everything after the last separator is the file name; with no separator, all of Rest is.
  const std::size_t LastSeparator = Rest.find_last_of(kSeparators);
  if (LastSeparator == std::string_view::npos) {
    Result.FileName = Rest;
    Rest = {};
  } else {
    Result.FileName = Rest.substr(LastSeparator + 1);
    Rest = Rest.substr(0, LastSeparator);
  }
  Result.Safe = Result.FileName != "..";
  while (!Rest.empty()) {
    const std::size_t Separator = Rest.find_first_of(kSeparators);
    const std::string_view Component = Rest.substr(0, Separator);
    Rest = Separator == std::string_view::npos ? std::string_view{} : Rest.substr(Separator + 1);
    // A ".." marks the name unsafe and is still dropped, so Folder never holds one.
    if (Component == "..") Result.Safe = false;
    if (Component.empty() || Component == "." || Component == "..") continue;
    Result.Folder.append(Component).push_back('/');
  }
  return Result;
}

}  // namespace zindora::detail
