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

std::size_t TWrittenNames::Key(const std::string& Path) {
  // FAT drops a name's trailing dots and spaces as Windows does, without a
  // word: "a." is the "a" written before.
  const std::size_t Kept = Path.find_last_not_of(". ");
  return Hash(FoldedCase(Path.substr(0, Kept == std::string::npos ? 0 : Kept + 1)));
}

void TWrittenNames::Remember(const std::string& Wanted, const std::string& Written) {
  FWritten[Key(Written)] = {Hash(Written), Hash(Wanted)};
}

bool TWrittenNames::MeetsAnotherEntry(const std::string& Wanted, const std::string& Placed,
                                      const std::function<bool(const std::string&)>& Exists) const {
  const auto Written = FWritten.find(Key(Placed));
  if (Written == FWritten.end()) return false;
  // The same entry name again (a file stored twice) is no clash: the
  // overwrite rule decides.
  const bool SameEntry = Written->second.Path == Hash(Placed) && Written->second.Wanted == Hash(Wanted);
  return !SameEntry && Exists(Placed);
}

std::string TWrittenNames::Unclashed(const std::string& Wanted, const std::string& Placed,
                                     const std::function<bool(const std::string&)>& Exists) const {
  if (!MeetsAnotherEntry(Wanted, Placed, Exists)) return Placed;
  for (int Number = 2;; ++Number) {
    std::string Candidate = NumberedName(Placed, Number);
    if (!Exists(Candidate) && !FWritten.contains(Key(Candidate))) return Candidate;
  }
}

}  // namespace zindora::detail
