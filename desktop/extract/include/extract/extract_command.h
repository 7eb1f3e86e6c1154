// The extract command of the box program (the "取出" button, the Actions
// menu and the box list's pop-up menu): the Extract dialog, then the chosen
// files of the box, selected or all, go to the chosen folder.
//
//   TExtractCommand Extract(Windows.Main);  // wires the action and the handler
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "extract/extract_dialog.h"
#include "lists/entry_selection.h"
#include "main_window/main_window.h"
#include "session/box_session.h"

namespace zindora::desktop {

class TExtractCommand : public QObject {
  Q_OBJECT

 public:
  TExtractCommand(TBoxSession& Session, TMain& Main);

  [[nodiscard]] TExtract& Dialog() { return FExtract; }

  void tbExtract2Click();

  // How an extraction's error reaches the user.
  using TErrorReport = std::function<void(const std::string& Message)>;
  static void ShowError(const std::string& Message);

  // Extracts the selection (every entry when nothing is held) with the
  // component's settings as they stand; true when the operation ran to its
  // end. A cancel is silent, other errors go to Report.
  bool ExtractEntries(const std::optional<TEntrySelection>& Selection, const TErrorReport& Report = ShowError);

 private:
  TBoxSession& FSession;
  TMain& FMain;
  TExtract FExtract;
  // The entries being extracted, while the component walks the box; none
  // when every entry goes.
  std::optional<TEntrySelection> FSelection;
};

}  // namespace zindora::desktop
