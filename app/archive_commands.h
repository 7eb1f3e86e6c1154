// The archive commands that the main window answers by their shortcuts
// only (their menu entries are not shown): new archive (Ctrl+N), open
// archive (Ctrl+O) and close archive (Ctrl+L). An opened or new archive is
// shown in the list like the box. An archive that carries a comment shows
// it when it opens (TArchComment).
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

namespace zindora::app {

class TArchComment;
class TMain;

class TArchiveCommands : public QObject {
  Q_OBJECT

 public:
  // Adds the commands to Main, and shows opened archives' comments.
  explicit TArchiveCommands(TMain& Main);

  void NewArchive();
  void OpenArchive();
  void CloseArchive();

  [[nodiscard]] TArchComment& CommentWindow() { return *FComment; }

 private:
  // The name the user chose in a file dialog ("" when cancelled).
  [[nodiscard]] QString ChooseArchive(QFileDialog::AcceptMode Mode, int FilterTextId, int TitleTextId);
  void OpenNamed(const QString& FileName);

  TMain& FMain;
  TArchComment* FComment;
  // Both dialogs start in the folder of the last archive chosen in either.
  QString FLastFolder;
};

// The dialog filter of a numbered text of "description|patterns" pairs
// ("压缩文件 (*.diz)|*.diz|所有的文件 (*.*)|*.*") for QFileDialog.
[[nodiscard]] QString FileDialogFilter(const QString& Pairs);

}  // namespace zindora::app
