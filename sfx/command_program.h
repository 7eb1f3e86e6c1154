// The program a self-extracting program's command names, followed through
// the extraction so that only the file this run wrote is ever run.
//
// A name without "/" or a relative path names a file from the destination
// folder on, and so does an absolute path into it. Such a file runs only when
// this run extracted it without a failure and it is still the file that was
// committed (same device and inode): a file someone planted in the folder
// beforehand, one the overwrite mode kept, or one whose extraction failed is
// never run in its place. A name without "/" that nothing in the folder or
// the archive answers to is a program on the PATH ("sh", "xdg-open"); an
// absolute path outside the folder that the archive does not carry is a
// program of the system.
//
//   TCommandProgram Program("setup.sh", "/tmp/zindora-sfx-Ab12Cd");
//   ... OnExtractFile:   Program.Offered(Path, Entry.Name);
//   ... OnFileExtracted: Program.Written(Path);
//   ... OnError:         Program.Failed(Entry.Name);
//   const TCommandProgram::TVerdict Verdict = Program.Judge();
#pragma once

#include <sys/types.h>

#include <string>

namespace zindora::sfx {

class TCommandProgram {
 public:
  // Program as the command names it (placeholders expanded, native
  // separators); Folder is the absolute destination folder.
  TCommandProgram(const std::string& Program, const std::string& Folder);

  // The file Path, for the entry StoredName, is offered for extraction
  // (whether it is then chosen or not).
  void Offered(const std::string& Path, const std::string& StoredName);
  // The extraction committed the file Path.
  void Written(const std::string& Path);
  // The extraction of the entry StoredName failed.
  void Failed(const std::string& StoredName);

  struct TVerdict {
    bool MayRun = false;
    std::string Program;  // what to start: a path, or a bare name for the PATH
    std::string Refusal;  // why it may not run
  };
  // Decides at the moment of asking: call it just before starting.
  [[nodiscard]] TVerdict Judge() const;

 private:
  std::string FName;  // as the command names it
  std::string FPath;  // the file it names
  bool FInFolder = false;
  bool FOffered = false;
  bool FWritten = false;
  bool FFailed = false;
  std::string FStoredName;  // of the entry that extracts to FPath
  dev_t FDevice = 0;
  ino_t FInode = 0;
};

}  // namespace zindora::sfx
