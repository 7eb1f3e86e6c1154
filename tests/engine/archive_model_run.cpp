/*
 * Drives a randomised run of archive operations against one TArchiver and mirrors each one in
 * FExpected, an ordered model of the entries the archive should list. Each step takes an operation
 * weighted by FChoices, appends a line to FLog, and then checks the archive's listing against the
 * model. Deleting and extracting also check which entries the handlers were offered and in what
 * order, and what was written to disk. At the end a separate reader reopens the file, checks its
 * integrity, and extracts every entry for comparison. Any failure is thrown by Fail and turned by
 * Run into a message tagged with the step number.
 */
#include "archive_model_run.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/exceptions.h"

namespace zindora::testing {

namespace {

namespace fs = std::filesystem;

// One key answers both the request for a new key and the request for an existing one. Encrypted
// entries added in any step can therefore be extracted later, including by the final reader.
const std::string kKey = "model run key 7";

// Stored names use backslashes. Turning them into slashes makes them usable as filesystem paths
// under the output folder.
std::string NativeOf(const std::string& StoredName) {
  std::string Name = StoredName;
  std::replace(Name.begin(), Name.end(), '\\', '/');
  return Name;
}

void WriteBytes(const fs::path& Name, const std::string& Content) { std::ofstream(Name, std::ios::binary) << Content; }

std::string ReadBytes(const fs::path& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

void GiveKeys(TArchiverRoot& Archive) {
  Archive.OnEnterCryptKey = [](TArchiverRoot&, std::string& Key) { Key = kKey; };
  Archive.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = kKey; };
}

}  // namespace

// FChoices is held by reference, so the choice source must outlive the run. The archive is always
// box.diz inside Folder.
TArchiveModelRun::TArchiveModelRun(TChoices& Choices, fs::path Folder)
    : FChoices(Choices), FFolder(std::move(Folder)), FArchiveName((FFolder / "box.diz").string()) {}

// Returns an empty string when every step and the final check pass, otherwise the failure text
// prefixed with its step.
std::string TArchiveModelRun::Run(int Steps) {
  try {
    SetUpComponent();
    // The run also ends early once the choice source is exhausted.
    for (FStep = 1; FStep <= Steps && !FChoices.Exhausted(); ++FStep) {
      // Out of 20 values, adds of loose files take 5, folder trees 4, encrypted adds 2, deletes 3,
      // extracts 3, comments 1 and reopening 2.
      const std::uint32_t Operation = FChoices.Next(20);
      if (Operation < 5)
        AddLooseFiles(false);
      else if (Operation < 9)
        AddFolderTree();
      else if (Operation < 11)
        AddLooseFiles(true);
      else if (Operation < 14)
        DeleteSome();
      else if (Operation < 17)
        ExtractSome();
      else if (Operation < 18)
        SetComment();
      else
        Reopen();
      CheckList("after the step");
    }
    // A failure in the final check is reported as one step past the last.
    FStep = Steps + 1;
    CheckReopenedArchive();
  } catch (const std::exception& Error) {
    return "step " + std::to_string(FStep) + ": " + Error.what();
  }
  return {};
}

// The settings are kept fixed so the run is repeatable; only the thread count (1 or 2) and
// solidity vary.
void TArchiveModelRun::SetUpComponent() {
  FArchive.SetLanguage(lgEnglish);
  // A 1024-byte block means a file of up to 2599 bytes from MakeContent spans up to three blocks.
  FArchive.SetBlockSize(1024);
  FArchive.SetFlushPolicy(fpNone);
  FArchive.SetErrorAction(eaAbort);
  FArchive.SetThreads(1 + static_cast<int>(FChoices.Next(2)));
  TOptions Options = FArchive.Options();
  // Keeping directories together with the starting directory makes a folder tree stored as, for
  // example, "d2\f0.bin", which is exactly what WriteFolderTree records.
  Options.Include(oMaintainFileDirectory).Include(oIncludeStartingDirectory).Exclude(oConfirmFileDeletion);
  // About one run in four builds a solid archive.
  const bool Solid = FChoices.Next(4) == 0;
  Options.Set(oCreateSolidArchives, Solid);
  FArchive.SetOptions(Options);
  FArchive.SetRestoreAction(raOverwrite);
  GiveKeys(FArchive);
  FArchive.SetFileName(FArchiveName);
  FArchive.Open();
  FLog += Solid ? "solid box\n" : "box\n";
}

// ---------------------------------------------------------------- operations

std::string TArchiveModelRun::MakeContent() {
  // One file in four is empty. Kind 1 cycles 'a', 'b', 'c' in runs of 97 bytes: indexes 0 to 96
  // are 'a', 97 to 193 'b', and 291 starts 'a' again. The other kinds take bits 16 to 23 of a
  // linear congruential generator.
  const std::uint32_t Kind = FChoices.Next(4);
  if (Kind == 0) return {};
  const std::size_t Length = FChoices.Next(2600);
  std::uint32_t State = FChoices.Next(65536) + 1;
  std::string Content(Length, '\0');
  for (std::size_t Index = 0; Index < Length; ++Index) {
    State = State * 1103515245U + 12345U;
    // Kind 1 compresses well, the others hardly at all.
    Content[Index] = static_cast<char>(Kind == 1 ? 'a' + (Index / 97) % 3 : (State >> 16) & 0xFF);
  }
  return Content;
}

void TArchiveModelRun::AddLooseFiles(bool Encrypted) {
  // Each step writes its sources to its own folder, so files of different steps never overwrite
  // each other.
  const fs::path Source = FFolder / ("src" + std::to_string(FStep));
  fs::create_directories(Source);
  std::vector<std::string> Paths;
  std::vector<TExpectedEntry> Added;
  const std::uint32_t Count = 1 + FChoices.Next(3);
  for (std::uint32_t Index = 0; Index < Count; ++Index) {
    // A small pool of names, so that the box soon holds names twice.
    const std::string Name = "n" + std::to_string(FChoices.Next(6)) + ".txt";
    // A name drawn twice in one step is added once. The first draw is never skipped, so at least
    // one file is added.
    if (std::any_of(Added.begin(), Added.end(), [&](const TExpectedEntry& Entry) { return Entry.Name == Name; }))
      continue;
    Added.push_back({Name, false, MakeContent()});
    WriteBytes(Source / Name, Added.back().Content);
    Paths.push_back((Source / Name).string());
  }
  FLog +=
      std::to_string(FStep) + ": add " + std::to_string(Paths.size()) + (Encrypted ? " encrypted" : "") + " file(s)\n";
  TOptions Options = FArchive.Options();
  // Encryption is switched on only for this one add and switched off again before the result is
  // checked.
  FArchive.SetOptions(Options.Set(oEncryptFiles, Encrypted));
  const bool Added_ = FArchive.AddFiles(Paths);
  FArchive.SetOptions(Options.Exclude(oEncryptFiles));
  if (!Added_) Fail("AddFiles answered false");
  // Names repeated across steps are expected as new entries at the end of the list, not as
  // replacements.
  FExpected.insert(FExpected.end(), Added.begin(), Added.end());
}

void TArchiveModelRun::AddFolderTree() {
  // The top folder is one of d0 to d3, so later steps can add the same folder name again.
  const std::string Top = "d" + std::to_string(FChoices.Next(4));
  const fs::path Source = FFolder / ("src" + std::to_string(FStep)) / Top;
  const std::size_t Before = FExpected.size();
  WriteFolderTree(Source, Top, 0);
  // Entries are expected only once the add returns: keep them aside until then.
  std::vector<TExpectedEntry> Added(FExpected.begin() + static_cast<std::ptrdiff_t>(Before), FExpected.end());
  FExpected.resize(Before);
  FLog += std::to_string(FStep) + ": add folder " + Top + " (" + std::to_string(Added.size()) + " entries)\n";
  // A single path names the whole tree, so the archiver itself walks it and stores it under the
  // top folder's name.
  if (!FArchive.AddFiles({Source.string()})) Fail("AddFiles answered false for a folder");
  FExpected.insert(FExpected.end(), Added.begin(), Added.end());
}

// The walk stores a folder's files (in name order), then its sub-folders one
// after the other, and an empty-folder entry for a folder without either.
void TArchiveModelRun::WriteFolderTree(const fs::path& Folder, const std::string& StoredFolder, int Depth) {
  fs::create_directories(Folder);
  // A folder gets 0 to 2 files and, while Depth is below 2, 0 to 2 sub-folders, so a tree is at
  // most three levels deep.
  const std::uint32_t Files = FChoices.Next(3);
  for (std::uint32_t Index = 0; Index < Files; ++Index) {
    const std::string Name = "f" + std::to_string(Index) + ".bin";
    FExpected.push_back({StoredFolder + "\\" + Name, false, MakeContent()});
    WriteBytes(Folder / Name, FExpected.back().Content);
  }
  const std::uint32_t Folders = Depth < 2 ? FChoices.Next(3) : 0;
  for (std::uint32_t Index = 0; Index < Folders; ++Index) {
    const std::string Name = "s" + std::to_string(Index);
    WriteFolderTree(Folder / Name, StoredFolder + "\\" + Name, Depth + 1);
  }
  // An empty folder is expected as an entry named, for example, "d1\s0\." with no content.
  if (Files == 0 && Folders == 0) FExpected.push_back({StoredFolder + "\\.", true, {}});
}

// Each current entry is picked with a chance of one in three, by its position in FExpected.
// CheckList has already shown this to be the archive's listing order.
std::vector<bool> TArchiveModelRun::ChooseSome() {
  std::vector<bool> Chosen(FExpected.size());
  for (std::size_t Index = 0; Index < Chosen.size(); ++Index) Chosen[Index] = FChoices.Next(3) == 0;
  return Chosen;
}

void TArchiveModelRun::DeleteSome() {
  const std::vector<bool> Chosen = ChooseSome();
  FLog += std::to_string(FStep) + ": delete " + std::to_string(std::count(Chosen.begin(), Chosen.end(), true)) +
          " of " + std::to_string(Chosen.size()) + "\n";
  THandlerCalls Calls;
  // Only the by-index handler decides; the entry handler just records which names were offered.
  FArchive.OnDeleteFile = [&](TArchiverRoot&, const TFileEntry& Entry, bool&) {
    Calls.EntryNames.push_back(Entry.Name);
  };
  FArchive.OnDeleteFileByIndex = [&](TArchiverRoot&, std::int32_t Index, bool& Accept) {
    Calls.Indexes.push_back(Index);
    Accept = Index >= 0 && static_cast<std::size_t>(Index) < Chosen.size() && Chosen[static_cast<std::size_t>(Index)];
  };
  FArchive.DeleteFiles();
  CheckHandlerCalls(Calls, "deleting");
  std::vector<TExpectedEntry> Kept;
  // Surviving entries keep their relative order, which the next CheckList requires of the archive.
  for (std::size_t Index = 0; Index < FExpected.size(); ++Index)
    if (!Chosen[Index]) Kept.push_back(FExpected[Index]);
  FExpected = std::move(Kept);
}

void TArchiveModelRun::ExtractSome() {
  const std::vector<bool> Chosen = ChooseSome();
  FLog += std::to_string(FStep) + ": extract " + std::to_string(std::count(Chosen.begin(), Chosen.end(), true)) +
          " of " + std::to_string(Chosen.size()) + "\n";
  // A fresh output folder per step keeps files from earlier extractions out of the count.
  const fs::path Out = FFolder / ("out" + std::to_string(FStep));
  THandlerCalls Calls;
  FArchive.OnExtractFile = [&](TArchiverRoot&, const TFileEntry& Entry, std::string&, bool&) {
    Calls.EntryNames.push_back(Entry.Name);
  };
  FArchive.OnExtractFileByIndex = [&](TArchiverRoot&, std::int32_t Index, std::string&, bool& Accept) {
    Calls.Indexes.push_back(Index);
    Accept = Index >= 0 && static_cast<std::size_t>(Index) < Chosen.size() && Chosen[static_cast<std::size_t>(Index)];
  };
  FArchive.SetExtractPath(Out.string());
  FArchive.ExtractFiles();
  // The handlers capture locals of this call by reference, so they are cleared before those locals
  // go out of scope.
  FArchive.OnExtractFile = nullptr;
  FArchive.OnExtractFileByIndex = nullptr;
  CheckHandlerCalls(Calls, "extracting");
  CheckExtracted(Out, Chosen, "extracting");
}

void TArchiveModelRun::SetComment() {
  FLog += std::to_string(FStep) + ": comment\n";
  bool Changed = true;
  try {
    FArchive.SetArchiveComment("a note");
  } catch (const EArchiver&) {
    Changed = false;  // only a box without entries takes a new comment
  }
  // Fails both when a comment is accepted while entries exist and when it is refused for an empty
  // archive.
  if (Changed != FExpected.empty())
    Fail(std::string("the comment was ") + (Changed ? "changed" : "refused") + " with " +
         std::to_string(FExpected.size()) + " entries");
}

void TArchiveModelRun::Reopen() {
  FLog += std::to_string(FStep) + ": close and open\n";
  FArchive.Close();
  // Opening again and enumerating rebuilds the listing from the file, so the following CheckList
  // compares the model with what was stored on disk.
  FArchive.Open();
  FArchive.EnumerateFiles();
}

// ---------------------------------------------------------------- checks

void TArchiveModelRun::CheckList(const char* Where) {
  const std::string Context = std::string(" ") + Where;
  // The count is compared first, so the per-index loop below never reads past the listing.
  if (static_cast<std::size_t>(FArchive.FileCount()) != FExpected.size())
    Fail("the file list holds " + std::to_string(FArchive.FileCount()) + " entries, expected " +
         std::to_string(FExpected.size()) + Context);
  for (std::size_t Index = 0; Index < FExpected.size(); ++Index) {
    const TFileEntry& Listed = FArchive.Files(static_cast<std::int32_t>(Index)).Entry;
    const TExpectedEntry& Expected = FExpected[Index];
    // Each position must match in name, empty-folder flag and size.
    if (Listed.Name != Expected.Name || Listed.Flags.Contains(efEmptyFolder) != Expected.IsEmptyFolder ||
        Listed.Size != static_cast<std::int32_t>(Expected.Content.size()))
      Fail("list entry " + std::to_string(Index) + " is " + Listed.Name + " (" + std::to_string(Listed.Size) +
           " bytes), expected " + Expected.Name + " (" + std::to_string(Expected.Content.size()) + " bytes)" + Context);
  }
}

void TArchiveModelRun::CheckHandlerCalls(const THandlerCalls& Calls, const char* Where) {
  const std::string Context = std::string(" while ") + Where;
  // Each entry must be offered exactly once to each handler.
  if (Calls.Indexes.size() != FExpected.size() || Calls.EntryNames.size() != FExpected.size())
    Fail(std::to_string(Calls.Indexes.size()) + " indexes and " + std::to_string(Calls.EntryNames.size()) +
         " entries offered for " + std::to_string(FExpected.size()) + " entries" + Context);
  for (std::size_t Index = 0; Index < FExpected.size(); ++Index) {
    // Offer number i must carry index i and the name of model entry i, so entries are offered in
    // listing order.
    if (Calls.Indexes[Index] != static_cast<std::int32_t>(Index))
      Fail("offer " + std::to_string(Index) + " came with index " + std::to_string(Calls.Indexes[Index]) + Context);
    if (Calls.EntryNames[Index] != FExpected[Index].Name)
      Fail("index " + std::to_string(Index) + " was offered as " + Calls.EntryNames[Index] + ", expected " +
           FExpected[Index].Name + Context);
  }
}

void TArchiveModelRun::CheckExtracted(const fs::path& Folder, const std::vector<bool>& Chosen, const char* Where) {
  const std::string Context = std::string(" after ") + Where;
  // When the same name is chosen twice, the map keeps the content of the later entry in the model.
  std::map<fs::path, std::string> Files;
  std::set<fs::path> Folders;
  for (std::size_t Index = 0; Index < FExpected.size(); ++Index) {
    if (!Chosen[Index]) continue;
    const TExpectedEntry& Entry = FExpected[Index];
    if (Entry.IsEmptyFolder)
      Folders.insert(Folder / fs::path(NativeOf(Entry.Name)).parent_path());
    else
      Files[Folder / NativeOf(Entry.Name)] = Entry.Content;
  }
  std::size_t Found = 0;
  // When nothing was extracted the folder may not exist, so Found stays 0.
  if (fs::exists(Folder))
    for (const fs::directory_entry& Item : fs::recursive_directory_iterator(Folder)) {
      if (!Item.is_regular_file()) continue;
      ++Found;
      const auto Expected = Files.find(Item.path());
      // Fail always throws, so the dereference on the next line is reached only for a file that
      // was expected.
      if (Expected == Files.end()) Fail(Item.path().string() + " was extracted but not chosen" + Context);
      if (ReadBytes(Item.path()) != Expected->second) Fail(Item.path().string() + " differs" + Context);
    }
  // Every file must be seen; comparing the count catches expected files that were never written.
  if (Found != Files.size())
    Fail(std::to_string(Found) + " files extracted, expected " + std::to_string(Files.size()) + Context);
  for (const fs::path& Expected : Folders)
    if (!fs::is_directory(Expected)) Fail("the empty folder " + Expected.string() + " is missing" + Context);
}

void TArchiveModelRun::CheckReopenedArchive() {
  // The run's archiver is closed first, so the reader sees only what was written to the file.
  FArchive.Close();
  // A fresh archiver with default settings, apart from keeping directories, checks that the file
  // alone is enough to read it back.
  TArchiver Reader;
  Reader.SetLanguage(lgEnglish);
  Reader.SetOptions(Reader.Options().Include(oMaintainFileDirectory));
  Reader.SetRestoreAction(raOverwrite);
  GiveKeys(Reader);
  Reader.SetFileName(FArchiveName);
  Reader.Open();
  Reader.EnumerateFiles();
  Reader.CheckIntegrity();
  std::vector<std::string> Names;
  for (std::int32_t Index = 0; Index < Reader.FileCount(); ++Index) Names.push_back(Reader.Files(Index).Entry.Name);
  // The names are compared first, so a difference is reported at its first position before any
  // difference in count.
  for (std::size_t Index = 0; Index < FExpected.size(); ++Index)
    if (Index >= Names.size() || Names[Index] != FExpected[Index].Name)
      Fail("the reopened box lists " + (Index < Names.size() ? Names[Index] : "nothing") + " at " +
           std::to_string(Index) + ", expected " + FExpected[Index].Name);
  if (Names.size() != FExpected.size())
    Fail("the reopened box lists " + std::to_string(Names.size()) + " entries, expected " +
         std::to_string(FExpected.size()));
  const fs::path Out = FFolder / "out-all";
  Reader.SetExtractPath(Out.string());
  Reader.ExtractFiles();
  Reader.Close();
  // With every entry chosen, each file and empty folder in the model must come back with its exact
  // bytes.
  CheckExtracted(Out, std::vector<bool>(FExpected.size(), true), "extracting the reopened box");
}

// Throws the text as std::runtime_error, which Run catches and prefixes with the step number.
void TArchiveModelRun::Fail(const std::string& Text) const { throw std::runtime_error(Text); }

}  // namespace zindora::testing
