// Which entries of the box a selection in the box list stands for: a
// selected file row for its own entry, a selected folder row for every entry
// stored below that folder, at any depth. Commands that work on "the
// selected files" (extract, delete, open) ask it once per entry while the
// component walks the box, so a question costs a hash lookup and a short
// walk up the folder tree, whatever the size of the selection.
//
//   const TEntrySelection Selected(Model, View->selectionModel()->selectedIndexes());
//   Archiver.OnDeleteFileByIndex = [&](auto&, std::int32_t Index, bool& Accept) {
//     Accept = Selected.Contains(Index);
//   };
#pragma once

#include <QModelIndexList>
#include <QSet>

#include <cstdint>
#include <optional>

#include "lists/box_model.h"

namespace zindora::desktop {

class TEntrySelection {
 public:
  // Selected: indexes of the model's rows (any columns).
  TEntrySelection(const TBoxModel& Model, const QModelIndexList& Selected);

  [[nodiscard]] bool IsEmpty() const { return FFiles.isEmpty() && FFolders.isEmpty(); }
  // True when the entry at Index of the component's file list is selected
  // itself or lies below a selected folder.
  [[nodiscard]] bool Contains(std::int32_t Index) const;
  // The entry of the one file row selected, when no other row is.
  [[nodiscard]] std::optional<std::int32_t> SingleFile() const;

 private:
  const TBoxModel& FModel;
  QSet<std::int32_t> FFiles;
  QSet<const TFolderNode*> FFolders;
};

}  // namespace zindora::desktop
