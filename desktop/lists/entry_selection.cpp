#include "lists/entry_selection.h"

namespace zindora::desktop {

TEntrySelection::TEntrySelection(const TBoxModel& Model, const QModelIndexList& Selected) : FModel(Model) {
  for (const QModelIndex& Index : Selected) {
    if (const TFolderNode* Folder = Model.FolderNodeAt(Index.row()))
      FFolders.insert(Folder);
    else
      FFiles.insert(Model.FileIndexAt(Index.row()));
  }
}

// The entry's folder, found by the folder id its listing gave it: entries
// whose stored folders differ only in letter case share one folder, as the
// list showed them.
bool TEntrySelection::Contains(std::int32_t Index) const {
  if (FFiles.contains(Index)) return true;
  if (FFolders.isEmpty()) return false;
  for (const TFolderNode* Folder = FModel.Tree().NodeById(FModel.EntryFolderId(Index)); Folder != nullptr;
       Folder = Folder->Parent())
    if (FFolders.contains(Folder)) return true;
  return false;
}

std::optional<std::int32_t> TEntrySelection::SingleFile() const {
  if (FFolders.isEmpty() && FFiles.size() == 1) return *FFiles.cbegin();
  return std::nullopt;
}

}  // namespace zindora::desktop
