#include "sfx/command_program.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/native_path.h"

namespace zindora::sfx {

namespace {

std::string Normal(const std::string& Path) { return std::filesystem::path(Path).lexically_normal().string(); }

}  // namespace

TCommandProgram::TCommandProgram(const std::string& Program, const std::string& Folder) : FName(Program) {
  const bool Absolute = !Program.empty() && Program.front() == kNativeSeparator;
  FPath = Normal(Absolute ? Program : JoinPath(Folder, Program));
  const std::filesystem::path Inside = std::filesystem::path(FPath).lexically_relative(Normal(Folder));
  // A relative name counts from the folder, also one that climbs out of it.
  FInFolder = !Absolute || (!Inside.empty() && *Inside.begin() != "..");
}

void TCommandProgram::Offered(const std::string& Path, const std::string& StoredName) {
  if (Normal(Path) != FPath) return;
  FOffered = true;
  FStoredName = StoredName;
}

void TCommandProgram::Written(const std::string& Path) {
  struct stat Info {};
  if (Normal(Path) != FPath || ::lstat(FPath.c_str(), &Info) != 0) return;
  // A file continued over segments is committed once per part; the last counts.
  FWritten = true;
  FDevice = Info.st_dev;
  FInode = Info.st_ino;
}

void TCommandProgram::Failed(const std::string& StoredName) {
  if (FOffered && StoredName == FStoredName) FFailed = true;
}

TCommandProgram::TVerdict TCommandProgram::Judge() const {
  const TVerdict NotExtracted{false, {}, "it was not extracted by this run"};
  if (FFailed) return NotExtracted;
  struct stat Info {};
  const bool Exists = ::lstat(FPath.c_str(), &Info) == 0;
  if (FWritten) {
    if (Exists && S_ISREG(Info.st_mode) && Info.st_dev == FDevice && Info.st_ino == FInode) return {true, FPath, {}};
    return {false, {}, "it was replaced after it was extracted"};
  }
  if (FOffered || (FInFolder && Exists)) return NotExtracted;
  // Nothing of the archive's and nothing in the folder: a program of the system.
  const bool OnSearchPath = FName.find(kNativeSeparator) == std::string::npos;
  return {true, OnSearchPath ? FName : FPath, {}};
}

}  // namespace zindora::sfx
