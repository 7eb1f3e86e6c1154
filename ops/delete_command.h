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

#include "app/main_window.h"

namespace zindora::ops {

class TDeleteCommand : public QObject {
  Q_OBJECT

 public:
  explicit TDeleteCommand(app::TMain& Main);

  void MDelete1Click();
  // Removes, without asking, the entries of the box for which Chosen
  // answers true (asked with their index in the component's file list).
  void DeleteEntries(const std::function<bool(std::int32_t)>& Chosen);

 private:
  app::TMain& FMain;
  // Which entries go, while the component rewrites the box.
  std::function<bool(std::int32_t)> FChosen;
};

}  // namespace zindora::ops
