// Opening files of the box without extracting them by hand: Enter or a
// double-click on a file of the box list opens it with the desktop's
// application for its type (a program of this system runs itself, when the
// user says so: see run_question.h), and
// Ctrl+V offers the choice of that application or the built-in text viewer.
// The file is extracted to a copy in the private temporary folder first;
// while the launched program runs the box is not changed. A copy stays until
// the box closes (programs often hand a file to a running instance and end
// at once), a copy of an encrypted entry only until its program ends; when
// a copy was changed, the user may put it back into the box in the place of
// the entry it came from, encrypted when the entry was. Edits are never lost
// unseen: a put-back that fails keeps the box as it was and the copy.
//
//   TOpenCommand Open(Windows.Main, Add, Delete);  // wires the list and Ctrl+V
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

#include "main_window/main_window.h"
#include "open/opened_copies.h"
#include "open/program_launch.h"
#include "open/text_viewer.h"
#include "open/view_chooser.h"
#include "session/box_session.h"

class QAction;

namespace zindora::desktop {

class TAddCommand;
class TDeleteCommand;

class TOpenCommand : public QObject {
  Q_OBJECT

 public:
  TOpenCommand(TBoxSession& Session, TMain& Main, TAddCommand& Add, TDeleteCommand& Delete);

  // Opens the first selected item of the box list: a folder is entered, a
  // file opened with its application.
  void OpenSelected();
  // The same with the viewer choice.
  void View1Click();

  [[nodiscard]] TView& Chooser() { return FView; }
  [[nodiscard]] TTextViewer& Viewer() { return FTextViewer; }
  [[nodiscard]] QAction* ViewAction() const { return FViewAction; }
  [[nodiscard]] TOpenedCopies& OpenedCopies() { return FCopies; }

  // Offers back the changed copies that runs which were killed (or whose
  // session ended) left behind: into the box they came from when it is the
  // one open, else, or on No, to the user's documents.
  void OfferCopiesLeftBehind();

 private:
  void OpenFirstSelected(bool WithChooser);
  void OpenEntry(std::int32_t Index, bool WithChooser);
  // The entry extracted to a file in a folder of its own; nothing, after
  // telling the user why (unless cancelled), when it could not be.
  std::optional<TOpenedCopy> ExtractCopy(std::int32_t Index);
  // Runs the copy with its program, then keeps it (and offers it back when
  // changed); a copy whose program could not start is removed, and so is
  // the plaintext copy of an encrypted entry once its program has ended,
  // unless it holds edits that are not in the box.
  void RunWithCopy(TOpenedCopy Copy, const TLaunch& Launch);
  // Asks, for each kept copy of the open archive that changed, whether it
  // goes back into the box; one that does not go back after a Yes is kept
  // for the user; then drops every copy without edits.
  void BoxClosing();
  enum class TOffer { NothingToOffer, Declined, PutBack, Failed };
  TOffer OfferBack(TOpenedCopy& Copy);
  // Puts the copy in the place of the entry it came from: the old entry goes
  // only once the new one is in the box. True when the copy is in the box.
  bool PutBack(TOpenedCopy& Copy);
  // The entry of the open box that Record names: the one at Record's first
  // record when that is still the same file, else the last one stored with
  // the same name, sizes, date and flags (a file stored twice unchanged is
  // the same file either way).
  [[nodiscard]] std::optional<TFileEntry> FindRecord(const TFileEntry& Record) const;
  // Moves a changed copy that did not go back to the user's documents and
  // says where it is now.
  void KeepForUser(const TOpenedCopy& Copy);
  [[nodiscard]] QString EntryText(const TOpenedCopy& Copy) const;

  TBoxSession& FSession;
  TMain& FMain;
  TAddCommand& FAdd;
  TDeleteCommand& FDelete;
  TView FView;
  TTextViewer FTextViewer;
  TOpenedCopies FCopies;
  QAction* FViewAction = nullptr;
};

}  // namespace zindora::desktop
