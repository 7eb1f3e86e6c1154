#include "fuzz_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/temp_folder.h"
#include "engine/exceptions.h"
#include "support/file_stream.h"

namespace zindora::fuzz {
namespace {

// Removed with everything in it when the process ends normally.
const testing::TTempFolder& Scratch() {
  static const testing::TTempFolder Folder;
  return Folder;
}

}  // namespace

std::string ScratchPath(const std::string& Name) { return (Scratch().Path() / Name).string(); }

std::string WriteScratchFile(const std::string& Name, std::span<const std::uint8_t> Bytes) {
  const std::string Path = ScratchPath(Name);
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  if (!Out) ReportFinding("cannot write the scratch file " + Path);
  return Path;
}

void ClearScratch() {
  for (const auto& Item : std::filesystem::directory_iterator(Scratch().Path())) {
    std::error_code Ignored;  // extracted files may carry modes that refuse removal; the next input overwrites
    std::filesystem::permissions(Item.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 Ignored);
    std::filesystem::remove_all(Item.path(), Ignored);
  }
}

void PrepareReader(TCustomExtractor& Archive, const std::string& FileName) {
  Archive.SetLanguage(lgEnglish);
  Archive.SetErrorAction(eaContinue);
  Archive.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = kFuzzKey; };
  Archive.OnEnterCryptKey = [](TArchiverRoot&, std::string& Key) { Key = kFuzzKey; };
  Archive.SetFileName(FileName);
}

void RunExpectingFailures(const std::function<void()>& Step) {
  try {
    Step();
  } catch (const EGeneralError&) {
    // Damaged or hostile input refused: the engine's answer, not a finding.
  } catch (const EStreamError&) {
    // A read past the end of a truncated file: refused the same way.
  } catch (const EAbort&) {
    // A prompt answered "cancel" (no dialogs here) stops the operation.
  }
}

void ReportFinding(const std::string& Message) {
  std::fprintf(stderr, "FINDING: %s\n", Message.c_str());
  std::abort();
}

}  // namespace zindora::fuzz
