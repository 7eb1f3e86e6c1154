// The two dialogs that tell about the box without changing it: TInformation,
// the box's size, file count, compression and date; and TAttribForm, one
// entry's name, type, program, folder, date, sizes and compression. Each is
// created once and filled afresh before each showing.
//
//   Information.Fill(Session.Archiver1);  Information.exec();
//   Attributes.Fill(Session.Archiver1, Index);  Attributes.ShowFilled();
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

#include "engine/archiver_root.h"

namespace Ui {
class TInformation;
class TAttribForm;
}  // namespace Ui

namespace zindora::desktop {

class TInformation : public QDialog {
  Q_OBJECT

 public:
  explicit TInformation(QWidget* Parent = nullptr);
  ~TInformation() override;

  // The open archive's figures: its own file's size and date, the totals
  // of its header (of the open segment when one segment is open).
  void Fill(const TArchiverRoot& Archiver);

 private:
  std::unique_ptr<Ui::TInformation> FUi;
};

class TAttribForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAttribForm(QWidget* Parent = nullptr);
  ~TAttribForm() override;

  // The entry at Index of the component's list. The type and program are
  // the desktop's for the name's extension: no file is written to learn
  // them.
  void Fill(TArchiverRoot& Archiver, std::int32_t Index);
  // Shows the dialog modally with the entry's name in the caption.
  void ShowFilled();

 private:
  std::unique_ptr<Ui::TAttribForm> FUi;
  QString FFileName;
};

}  // namespace zindora::desktop
