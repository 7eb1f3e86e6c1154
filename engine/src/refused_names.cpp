#include "refused_names.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "support/native_path.h"

namespace zindora::detail {

namespace {

constexpr std::string_view kRefusedCharacters = "\"*:<>?\\|";

bool IsControl(char Character) {
  const auto Code = static_cast<unsigned char>(Character);
  return Code >= 0x01 && Code < 0x20;
}

bool IsRefusedCharacter(char Character) {
  return IsControl(Character) || kRefusedCharacters.find(Character) != std::string_view::npos;
}

// The full-width form of a refused character (U+FF01 + its offset from "!",
// in UTF-8), or the control picture of a control character (U+2400 + code).
std::string LookAlike(char Character) {
  const auto Code = static_cast<unsigned char>(Character);
  if (IsControl(Character)) return {static_cast<char>(0xE2), static_cast<char>(0x90), static_cast<char>(0x80 + Code)};
  const unsigned FullWidth = 0xFF01u + (Code - '!');
  return {static_cast<char>(0xE0 | (FullWidth >> 12)), static_cast<char>(0x80 | ((FullWidth >> 6) & 0x3F)),
          static_cast<char>(0x80 | (FullWidth & 0x3F))};
}

// The length of Name without its trailing dots and spaces.
std::size_t KeptLength(const std::string& Name) {
  const std::size_t Last = Name.find_last_not_of(". ");
  return Last == std::string::npos ? 0 : Last + 1;
}

// True when Name has anything StandInNames replaces.
bool HasStandIns(const std::string& Name) {
  return KeptLength(Name) < Name.size() || std::any_of(Name.begin(), Name.end(), IsRefusedCharacter);
}

std::string WithLookAlikes(const std::string& Name) {
  const std::size_t Kept = KeptLength(Name);
  std::string Result;
  for (std::size_t At = 0; At < Name.size(); ++At) {
    const char Character = Name[At];
    if (At >= Kept)
      Result += Character == '.' ? "\xEF\xBC\x8E" : "\xE2\x90\xA0";  // "．", "␠"
    else
      Result += IsRefusedCharacter(Character) ? LookAlike(Character) : std::string(1, Character);
  }
  return Result;
}

std::string WithUnderscores(const std::string& Name) {
  const std::size_t Kept = KeptLength(Name);
  std::string Result = Name;
  for (std::size_t At = 0; At < Result.size(); ++At)
    if (At >= Kept || IsRefusedCharacter(Result[At])) Result[At] = '_';
  return Result;
}

}  // namespace

bool IsRefusedName(int Error) { return Error == EINVAL || Error == EILSEQ || Error == ENOENT; }

std::vector<std::string> StandInNames(const std::string& Name) {
  std::vector<std::string> Names;
  if (!HasStandIns(Name)) return Names;
  for (std::string StandIn : {WithLookAlikes(Name), WithUnderscores(Name)})
    if (StandIn != Name && (Names.empty() || Names.back() != StandIn)) Names.push_back(std::move(StandIn));
  return Names;
}

std::string PlacedPath(const std::string& Path, const std::function<bool(const std::string&)>& Exists) {
  std::vector<std::string> Names;
  for (std::size_t Start = 0;;) {
    const std::size_t End = Path.find(kNativeSeparator, Start);
    Names.push_back(Path.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  const auto IsRealName = [](const std::string& Name) { return !Name.empty() && Name != "." && Name != ".."; };
  // Most paths have nothing to replace, and cost no system call.
  const bool Replaceable = std::any_of(Names.begin(), Names.end(),
                                       [&](const std::string& Name) { return IsRealName(Name) && HasStandIns(Name); });
  if (!Replaceable || Exists(Path)) return Path;
  std::string Placed;
  for (std::size_t Index = 0; Index < Names.size(); ++Index) {
    if (Index > 0) Placed += kNativeSeparator;
    const std::string& Name = Names[Index];
    if (!IsRealName(Name) || Exists(Placed + Name)) {
      Placed += Name;
      continue;
    }
    const std::vector<std::string> StandIns = StandInNames(Name);
    const auto Found = std::find_if(StandIns.begin(), StandIns.end(),
                                    [&](const std::string& StandIn) { return Exists(Placed + StandIn); });
    if (Found == StandIns.end()) return Path;
    Placed += *Found;
  }
  return Placed;
}

}  // namespace zindora::detail
