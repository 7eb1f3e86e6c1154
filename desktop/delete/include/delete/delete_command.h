// The delete command of the box program (the Actions menu's entry, Ctrl+D,
// the Delete key and the box list's pop-up menu): in the box it removes the
// selected files, and everything below the selected folders, after asking;
// in the drive view it moves the drive list's selection to the trash.
//
//   TDeleteCommand Delete(Windows.Main);  // wires the entry and the handlers
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

#include "main_window/main_window.h"
#include "session/box_session.h"

namespace zindora::desktop {

class TDeleteCommand : public QObject {
  Q_OBJECT

 public:
  TDeleteCommand(TBoxSession& Session, TMain& Main);

  void MDelete1Click();
  // Removes, without asking, the entries of the box for which Chosen
  // answers true (asked with their index in the component's file list).
  void DeleteEntries(const std::function<bool(std::int32_t)>& Chosen);
  // Removes, without asking, the entry whose first record is Record's
  // (Segment and Offset); true when the box was rewritten without it.
  bool DeleteRecord(const TFileEntry& Record);

 private:
  // Rewrites the box without the chosen entries, telling the user of a
  // failure; true when it was rewritten.
  bool RunDeletion();

  TBoxSession& FSession;
  TMain& FMain;
  // Which entries go, while the component rewrites the box: by index, or by record.
  std::function<bool(std::int32_t)> FChosen;
  std::function<bool(const TFileEntry&)> FChosenRecord;
};

}  // namespace zindora::desktop
