// Opening files of the box without extracting them by hand: Enter or a
// double-click on a file of the box list opens it with the desktop's
// application for its type (a program of this system runs itself, when the
// user says so: see run_question.h), and
// Ctrl+V offers the choice of that application or the built-in text viewer.
// The file is extracted to a copy in the private temporary folder first;
// while the launched program runs the box is not changed. A copy stays until
// the box closes (programs often hand a file to a running instance and end
// at once); when a copy was changed, the user may put it back into the box
// in the entry's place, encrypted when the entry was.
//
//   TOpenCommand Open(Windows.Main, Add, Delete);  // wires the list and Ctrl+V
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

#include "app/main_window.h"
#include "ops/opened_copies.h"
#include "ops/program_launch.h"
#include "ops/text_viewer.h"
#include "ops/view_chooser.h"

class QAction;

namespace zindora::ops {

class TAddCommand;
class TDeleteCommand;

class TOpenCommand : public QObject {
  Q_OBJECT

 public:
  TOpenCommand(app::TMain& Main, TAddCommand& Add, TDeleteCommand& Delete);

  // Opens the first selected item of the box list: a folder is entered, a
  // file opened with its application.
  void OpenSelected();
  // The same with the viewer choice.
  void View1Click();

  [[nodiscard]] TView& Chooser() { return FView; }
  [[nodiscard]] TTextViewer& Viewer() { return FTextViewer; }
  [[nodiscard]] QAction* ViewAction() const { return FViewAction; }
  [[nodiscard]] TOpenedCopies& OpenedCopies() { return FCopies; }

 private:
  void OpenFirstSelected(bool WithChooser);
  void OpenEntry(std::int32_t Index, bool WithChooser);
  // The entry extracted to a file in a folder of its own; nothing, after
  // telling the user why (unless cancelled), when it could not be.
  std::optional<TOpenedCopy> ExtractCopy(std::int32_t Index);
  // Runs the copy with its program, then keeps it (and offers it back when
  // changed); a copy whose program could not start is removed.
  void RunWithCopy(TOpenedCopy Copy, const TLaunch& Launch);
  // Asks, for each kept copy of the open archive that changed, whether it
  // goes back into the box; then drops every copy.
  void BoxClosing();
  void OfferBack(TOpenedCopy& Copy);
  void PutBack(TOpenedCopy& Copy);
  // The index of the entry Name in the component's list; the last one with
  // the name (a put back copy is added after the entry it replaces).
  [[nodiscard]] std::optional<std::int32_t> EntryNamed(const std::string& Name) const;

  app::TMain& FMain;
  TAddCommand& FAdd;
  TDeleteCommand& FDelete;
  TView FView;
  TTextViewer FTextViewer;
  TOpenedCopies FCopies;
  QAction* FViewAction = nullptr;
};

}  // namespace zindora::ops
