#include "written_names.h"

#include "support/name_case.h"
#include "support/native_path.h"

namespace zindora::detail {

std::string NumberedName(const std::string& Path, int Number) {
  const std::string Folder = ExtractFolder(Path);
  const std::string Name = ExtractFileName(Path);
  // A leading dot starts a hidden name, not an extension.
  const std::size_t Dot = Name.rfind('.');
  const std::size_t Cut = Dot == std::string::npos || Dot == 0 ? Name.size() : Dot;
  return Folder + Name.substr(0, Cut) + " (" + std::to_string(Number) + ")" + Name.substr(Cut);
}

void TWrittenNames::Remember(const std::string& Wanted, const std::string& Written) {
  const std::string Name = ExtractFileName(Written);
  FFolders[FoldedCase(ExtractFolder(Written))][FoldedCase(Name)] = {Name, Wanted};
}

std::string TWrittenNames::MetName(const std::string& Wanted, const std::string& Placed,
                                   const std::function<bool(const std::string&)>& Exists) const {
  const auto Folder = FFolders.find(FoldedCase(ExtractFolder(Placed)));
  if (Folder == FFolders.end()) return "";
  const std::string Name = ExtractFileName(Placed);
  const auto Written = Folder->second.find(FoldedCase(Name));
  if (Written == Folder->second.end()) return "";
  // The same entry name again (a file stored twice) is no clash: the
  // overwrite rule decides.
  const bool SameEntry = Written->second.Name == Name && Written->second.Wanted == Wanted;
  return SameEntry || !Exists(Placed) ? "" : Written->second.Name;
}

std::string TWrittenNames::Unclashed(const std::string& Wanted, const std::string& Placed,
                                     const std::function<bool(const std::string&)>& Exists) const {
  if (MetName(Wanted, Placed, Exists).empty()) return Placed;
  const auto& Written = FFolders.at(FoldedCase(ExtractFolder(Placed)));
  for (int Number = 2;; ++Number) {
    std::string Candidate = NumberedName(Placed, Number);
    if (!Exists(Candidate) && !Written.contains(FoldedCase(ExtractFileName(Candidate)))) return Candidate;
  }
}

}  // namespace zindora::detail
