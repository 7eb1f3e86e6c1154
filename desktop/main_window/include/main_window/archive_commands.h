// The archive commands that the main window answers by their shortcuts
// only (their menu entries are not shown): new archive (Ctrl+N), open
// archive (Ctrl+O), open one segment of a segmented archive (Ctrl+S) and
// close archive (Ctrl+L). An opened or new archive is shown in the list like
// the box. An archive that carries a comment shows it when it opens
// (TArchComment).
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

#include "session/box_session.h"

namespace zindora::desktop {

class TArchComment;
class TMain;

class TArchiveCommands : public QObject {
  Q_OBJECT

 public:
  // Adds the commands to Main, and shows opened archives' comments.
  TArchiveCommands(TBoxSession& Session, TMain& Main);

  void NewArchive();
  void OpenArchive();
  // Opens the chosen segment file alone, not the segments around it.
  void Opensegment1Click();
  void CloseArchive();

  [[nodiscard]] TArchComment& CommentWindow() { return *FComment; }

  // The texts the self-extractor shows before and after extracting; a new
  // empty ".exe" archive carries them in its comment while the self-extractor
  // settings ask for a comment. Set by the self-extractor's dialogs.
  std::function<std::pair<QString, QString>()> SFXCommentTexts;

 private:
  // The name the user chose in a file dialog ("" when cancelled).
  [[nodiscard]] QString ChooseArchive(QFileDialog::AcceptMode Mode, int FilterTextId, int TitleTextId);
  // Opens Chosen unless it is the open archive, with oOpenSingleSegment as
  // SingleSegment says.
  void OpenChosen(const QString& Chosen, bool SingleSegment);
  void OpenNamed(const QString& FileName);
  // The self-extractor's comment for a new, empty ".exe" archive.
  void WriteSFXComment();

  TBoxSession& FSession;
  TMain& FMain;
  TArchComment* FComment;
  // Both dialogs start in the folder of the last archive chosen in either.
  QString FLastFolder;
};

// The dialog filter of a numbered text of "description|patterns" pairs
// ("压缩文件 (*.diz)|*.diz|所有的文件 (*.*)|*.*") for QFileDialog.
[[nodiscard]] QString FileDialogFilter(const QString& Pairs);

}  // namespace zindora::desktop
