// TFrmPross: the progress window that stands in for the main window's
// progress area while the main window is hidden (the user works from the
// floating window). It has no owner and stays above other windows; closing
// it in any way (its cancel button, Escape, the title bar) asks the running
// operation to stop.
#pragma once

#include <QDialog>

#include <memory>

#include "engine/archive_types.h"

namespace Ui {
class TFrmPross;
}

namespace zindora::desktop {

class TFrmPross : public QDialog {
  Q_OBJECT

 public:
  TFrmPross();
  ~TFrmPross() override;

  // Shows the window at (30, 40) for Operation, with empty labels, its
  // caption and animation chosen by the operation, at Percent.
  void ShowFor(TArchiverOperation Operation, int Percent);
  void SetPercent(int Percent);
  // The file being worked on, painted at once; with Route, where it goes.
  void ShowFileName(const QString& Name);
  void ShowFileRoute(const QString& Name, const QString& Route);
  // The caption the window shows for Operation ("" for one it has none for).
  [[nodiscard]] static QString CaptionFor(TArchiverOperation Operation);

  void done(int Result) override;

 signals:
  // The user closed the window while the operation runs.
  void AbortRequested();

 protected:
  void hideEvent(QHideEvent* Event) override;

 private:
  std::unique_ptr<Ui::TFrmPross> FUi;
};

}  // namespace zindora::desktop
