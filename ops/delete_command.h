// The delete command of the box program (the Actions menu's entry, Ctrl+D,
// the Delete key and the box list's pop-up menu): in the box it removes the
// selected files, and everything below the selected folders, after asking;
// in the drive view it moves the drive list's selection to the trash.
//
//   TDeleteCommand Delete(Windows.Main);  // wires the entry and the handlers
#pragma once

#include <QObject>

#include <optional>

#include "app/entry_selection.h"
#include "app/main_window.h"

namespace zindora::ops {

class TDeleteCommand : public QObject {
  Q_OBJECT

 public:
  explicit TDeleteCommand(app::TMain& Main);

  void MDelete1Click();

 private:
  void DeleteSelectedEntries();

  app::TMain& FMain;
  // The entries being deleted, while the component rewrites the box.
  std::optional<app::TEntrySelection> FSelection;
};

}  // namespace zindora::ops
