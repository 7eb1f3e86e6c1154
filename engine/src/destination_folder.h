// The folder extracted files are created in, reached one level at a time.
//
// The folders of a destination below the extraction root come from the
// archive, and a symbolic link already there ("out/docs -> /etc") must not
// carry a file elsewhere: each of them is opened relative to its parent
// with O_NOFOLLOW | O_DIRECTORY (and made with mkdirat when missing), so a
// link in the way is refused, never followed. The root is the caller's
// choice and may be reached through links. Files are then created and
// renamed relative to the folder's descriptor. The descriptors of the
// folders walked stay open until Leave (the upper levels and the current
// one of a deep tree), so that the next folder is reached from the
// nearest one that holds it, as a tree's entries come folder by folder.
//
// A folder whose name the file system refuses is made under a stand-in
// (refused_names.h); each such folder is told once per operation
// (TakeRenamedFolders).
//
// The first time an operation enters a folder that existed before, the
// temporary files that killed extractions left in it are removed; a folder
// the operation made has none.
//
// The folder also keeps the identity of the files this component left
// unfinished (a file whose later parts lie in segments read on their own):
// the only existing files a later part may be written into.
//
//   TDestinationFolder Folder;
//   const int Handle = Folder.Enter("/out/", "/out/docs/2021/");  // EDestinationFault
//   ... openat(Handle, ...), renameat(Handle, ...) ...
//   Folder.Leave();  // at the end of the operation
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zindora::detail {

// A folder of the destination that cannot be entered.
class EDestinationFault : public std::runtime_error {
 public:
  enum class TKind { LinkInTheWay, CannotCreate };
  // SystemError: the errno of the call that failed.
  EDestinationFault(TKind Kind, const std::string& Path, int SystemError = errno);
  [[nodiscard]] TKind Kind() const { return FKind; }
  // The link in the way, or the folder that could not be made or opened.
  [[nodiscard]] const std::string& Path() const { return FPath; }
  [[nodiscard]] int SystemError() const { return FSystemError; }

 private:
  TKind FKind;
  std::string FPath;
  int FSystemError;
};

// True when Path and each of its components fit the system's limits
// (PATH_MAX, NAME_MAX), so that no folder is made for a file that cannot be.
[[nodiscard]] bool FitsPathLimits(const std::string& Path);

// Device and inode of a file.
using TFileIdentity = std::pair<dev_t, ino_t>;

class TDestinationFolder {
 public:
  TDestinationFolder() = default;
  ~TDestinationFolder();
  TDestinationFolder(const TDestinationFolder&) = delete;
  TDestinationFolder& operator=(const TDestinationFolder&) = delete;

  // The descriptor of Folder (a native path with a trailing "/"), made where
  // missing; valid until the next Enter or Leave. Root (a prefix of Folder,
  // with a trailing "/") is made with its parents as a path; the levels
  // below it are walked without following links. Raises EDestinationFault.
  [[nodiscard]] int Enter(const std::string& Root, const std::string& Folder);
  // Closes the folder and forgets which folders were swept and told.
  void Leave();
  // Where the folder of the last Enter is: its path with the stand-ins of
  // refused names, with a trailing "/".
  [[nodiscard]] const std::string& PlacedPath() const { return FLevels.back().Placed; }
  // The mount the folder of the last Enter lies on (statx's mount id), 0
  // when the system does not tell. Files may be linked from one folder
  // into another only on the same mount.
  [[nodiscard]] std::uint64_t Mount() const { return FLevels.back().Mount; }
  // The folders made or found under a stand-in since the last call, each
  // once per operation: (the path wanted, the path used).
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> TakeRenamedFolders();

  // The file mode creation mask, read once per operation.
  [[nodiscard]] mode_t CreationMask();

  void RememberUnfinished(const TFileIdentity& File) { FUnfinished.insert(File); }
  void ForgetUnfinished(const TFileIdentity& File) { FUnfinished.erase(File); }
  [[nodiscard]] bool IsUnfinished(const TFileIdentity& File) const { return FUnfinished.contains(File); }

 private:
  // Opens Root, making it with its parents when missing.
  [[nodiscard]] static int OpenRoot(const std::string& Root);
  // Opens Name below the folder Parent, making it when missing (first, when
  // Missing says it is), under a stand-in when the system refuses Name;
  // Created tells whether it was made here, Placed the name used.
  [[nodiscard]] static int OpenLevel(int Parent, const std::string& Name, const std::string& Path, bool Missing,
                                     bool& Created, std::string& Placed);
  void CloseLevel(std::size_t Level);
  void CloseFolder();

  struct TLevel {
    std::string Path;    // with a trailing "/"
    std::string Placed;  // Path with the stand-ins used, with a trailing "/"
    int Handle;
    std::uint64_t Mount;  // a folder this operation made shares its parent's
  };
  // Levels of the last walk from FRoot (FLevels[0]) to the current folder
  // (the last), each a prefix of the ones after it.
  std::vector<TLevel> FLevels;
  std::string FRoot;
  static constexpr std::size_t kKeptLevels = 16;
  std::set<std::string> FSwept;  // also the folders this operation made
  std::set<std::string> FMade;
  std::set<std::string> FToldRenamed;
  std::vector<std::pair<std::string, std::string>> FRenamed;
  mode_t FCreationMask = 0;
  bool FMaskRead = false;
  std::set<TFileIdentity> FUnfinished;
};

}  // namespace zindora::detail
