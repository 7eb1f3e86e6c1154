#include "destination_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "extracted_file.h"
#include "refused_names.h"
#include "support/native_path.h"
#include "support/system_error.h"

namespace zindora::detail {

namespace {

constexpr int kLevelFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsLink(int Parent, const std::string& Name) {
  struct stat Info {};
  return ::fstatat(Parent, Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(Info.st_mode);
}

// Opens Name below Parent, making it when missing (first, when Missing
// says it is); -1 with errno set when neither works.
int OpenOrMake(int Parent, const std::string& Name, bool Missing, bool& Created) {
  int Handle = Missing ? -1 : ::openat(Parent, Name.c_str(), kLevelFlags);
  if (Missing || (Handle < 0 && errno == ENOENT)) {
    Created = ::mkdirat(Parent, Name.c_str(), 0777) == 0;
    // Why the folder could not be made (a read-only or full file system, a
    // name it refuses) is the reason to report, not that it is missing.
    const int MakeError = Created ? 0 : errno;
    Handle = ::openat(Parent, Name.c_str(), kLevelFlags);
    if (Handle < 0 && errno == ENOENT && MakeError != 0) errno = MakeError;
  }
  return Handle;
}

std::uint64_t MountOf(int Handle) {
  struct statx Info {};
  if (::statx(Handle, "", AT_EMPTY_PATH, STATX_MNT_ID, &Info) != 0 || (Info.stx_mask & STATX_MNT_ID) == 0) return 0;
  return Info.stx_mnt_id;
}

[[noreturn]] void FailCreate(const std::string& Path) {
  throw EDestinationFault(EDestinationFault::TKind::CannotCreate, Path);
}

}  // namespace

EDestinationFault::EDestinationFault(TKind Kind, const std::string& Path, int SystemError)
    : std::runtime_error(WithSystemReason(Path, SystemError)), FKind(Kind), FPath(Path), FSystemError(SystemError) {}

bool FitsPathLimits(const std::string& Path) {
  if (Path.size() >= PATH_MAX) return false;
  std::size_t Start = 0;
  for (std::size_t End = Path.find(kNativeSeparator); End != std::string::npos;
       Start = End + 1, End = Path.find(kNativeSeparator, Start))
    if (End - Start > NAME_MAX) return false;
  return Path.size() - Start <= NAME_MAX;
}

TDestinationFolder::~TDestinationFolder() { Leave(); }

int TDestinationFolder::Enter(const std::string& Root, const std::string& Folder) {
  if (Root != FRoot) CloseFolder();
  if (FLevels.empty()) {
    const int Handle = OpenRoot(Root);
    FLevels.push_back({Root, Root, Handle, MountOf(Handle)});
    FRoot = Root;
  }
  if (FLevels.back().Path == Folder && FSwept.contains(Folder)) return FLevels.back().Handle;
  // Back to the deepest folder kept open that holds Folder, and down from there.
  while (FLevels.size() > 1 && !Folder.starts_with(FLevels.back().Path)) CloseLevel(FLevels.size() - 1);
  std::size_t Walked = FLevels.back().Path.size();
  bool Created = false;
  while (Walked < Folder.size()) {
    std::size_t End = Folder.find(kNativeSeparator, Walked);
    if (End == std::string::npos) End = Folder.size();
    const std::string Name = Folder.substr(Walked, End - Walked);
    Walked = End + 1;
    if (Name.empty() || Name == ".") continue;
    std::string Path = Folder.substr(0, End) + kNativeSeparator;
    // In a folder this operation made, only what it made itself can be:
    // anything else is made straight away instead of looked for first.
    const bool Missing = FMade.contains(FLevels.back().Path) && !FMade.contains(Path);
    std::string PlacedName;
    const int Handle = OpenLevel(FLevels.back().Handle, Name, Folder.substr(0, End), Missing, Created, PlacedName);
    std::string Placed = FLevels.back().Placed + PlacedName + kNativeSeparator;
    if (PlacedName != Name && FToldRenamed.insert(Folder.substr(0, End)).second)
      FRenamed.emplace_back(Folder.substr(0, End), Placed.substr(0, Placed.size() - 1));
    // A folder this operation made holds nothing of a killed extraction.
    if (Created) {
      FMade.insert(Path);
      FSwept.insert(Path);
    }
    // Nothing can be mounted on a folder made here.
    const std::uint64_t Mount = FMade.contains(Path) ? FLevels.back().Mount : MountOf(Handle);
    FLevels.push_back({std::move(Path), std::move(Placed), Handle, Mount});
    // Deep trees keep the upper levels and the current one, not every level.
    if (FLevels.size() > kKeptLevels) CloseLevel(FLevels.size() - 2);
  }
  if (FSwept.insert(Folder).second) RemoveStalePartFiles(FLevels.back().Handle);
  return FLevels.back().Handle;
}

int TDestinationFolder::OpenLevel(int Parent, const std::string& Name, const std::string& Path, bool Missing,
                                  bool& Created, std::string& Placed) {
  Created = false;
  Placed = Name;
  int Handle = OpenOrMake(Parent, Name, Missing, Created);
  if (Handle < 0 && IsRefusedName(errno)) {
    const int Refusal = errno;
    for (const std::string& StandIn : StandInNames(Name)) {
      // A stand-in may be there from an earlier extraction: looked for first.
      Handle = OpenOrMake(Parent, StandIn, false, Created);
      if (Handle >= 0 || !IsRefusedName(errno)) {
        Placed = StandIn;
        break;
      }
    }
    if (Handle < 0 && IsRefusedName(errno)) errno = Refusal;
  }
  if (Handle >= 0) return Handle;
  const int Reason = errno;
  const bool Link = (Reason == ELOOP || Reason == ENOTDIR) && IsLink(Parent, Placed);
  errno = Reason;
  if (Link) throw EDestinationFault(EDestinationFault::TKind::LinkInTheWay, Path);
  FailCreate(Path);
}

int TDestinationFolder::OpenRoot(const std::string& Root) {
  constexpr int Flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  int Handle = ::open(Root.c_str(), Flags);
  if (Handle < 0 && errno == ENOENT) {
    const int MakeError = CreateFolders(Root);
    Handle = ::open(Root.c_str(), Flags);
    if (Handle < 0 && errno == ENOENT && MakeError != 0) errno = MakeError;
  }
  if (Handle < 0) FailCreate(Root);
  return Handle;
}

std::vector<std::pair<std::string, std::string>> TDestinationFolder::TakeRenamedFolders() {
  return std::exchange(FRenamed, {});
}

void TDestinationFolder::CloseLevel(std::size_t Level) {
  ::close(FLevels[Level].Handle);
  FLevels.erase(FLevels.begin() + static_cast<std::ptrdiff_t>(Level));
}

void TDestinationFolder::CloseFolder() {
  while (!FLevels.empty()) CloseLevel(FLevels.size() - 1);
  FRoot.clear();
}

void TDestinationFolder::Leave() {
  CloseFolder();
  FSwept.clear();
  FMade.clear();
  FToldRenamed.clear();
  FRenamed.clear();
  FMaskRead = false;
}

mode_t TDestinationFolder::CreationMask() {
  if (!FMaskRead) {
    // The mask can only be read by setting it; the short-lived value is the
    // stricter one.
    FCreationMask = ::umask(077);
    ::umask(FCreationMask);
    FMaskRead = true;
  }
  return FCreationMask;
}

}  // namespace zindora::detail
