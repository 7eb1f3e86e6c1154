// What the main window shows of the archive component's work: the status
// bar's three panels, the progress area in the top bar (or the progress
// window while the main window is hidden), the timing panel, the free space
// of the program's drive, and the list held still while entries arrive.
//
// Operations run on the user-interface thread; the progress handler lets
// the event loop run at most every 333 ms, which keeps the windows painted
// and the abort buttons pressable. Everything else the user could press is
// kept off the archive by TMain::RefuseWhenBusy.
//
//   TOperationFeedback Feedback(Main);      // installs the five handlers
//   Feedback.SetProgressWindow(&FrmPross);  // once it exists
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "lists/box_model.h"
#include "lists/work_hold.h"
#include "session/box_session.h"

class QWidget;

namespace zindora::desktop {

class TMain;
class TFrmPross;
class TTiming;

class TOperationFeedback : public QObject {
  Q_OBJECT

 public:
  TOperationFeedback(TBoxSession& Session, TMain& Main);

  // The window shown instead of the progress area while the main window is hidden.
  void SetProgressWindow(TFrmPross* Window);
  [[nodiscard]] TFrmPross* ProgressWindow() const;
  [[nodiscard]] TTiming& TimingPanel() const { return *FTiming; }

  // Status panel 0, painted at once.
  void SetStatusText(const QString& Text);
  // Shows or hides the progress area (and the progress window while the main
  // window is hidden); hiding is left for later while an operation runs.
  void ShowProgress(bool Visible);
  // Panel 1: the box's file count and size; panel 0: the selection's summary.
  void ShowArchiveTotals();
  // Panel 2: the free space of the drive that holds the program.
  void ShowFreeSpace();

  // Runs Listing (a listing of the box list) with the window held: the
  // status text "建立文件清单", the main window disabled and the wait cursor;
  // a listing that takes more than a second shows its progress. Everything
  // is restored however the listing ends.
  void RunListing(const std::function<void(const TBoxModel::TListingProgress&)>& Listing);
  [[nodiscard]] bool IsListing() const { return FListing; }

  // The main window was hidden or shown: the progress window takes over the
  // progress area's job, or hands it back.
  void MainWindowHidden();
  void MainWindowShown();

 private:
  void AttachArchiveEvents();
  void OperationStarted();
  void OperationFinished();
  void FileProgress(int Percent);
  void DisplayMessage(const QString& Message);
  [[nodiscard]] bool ProgressWindowVisible() const;
  // Holds the box list still while an operation fills it, and lets it go.
  void HoldBoxList(bool Hold);
  // Runs the event loop at most once per 333 ms of calls.
  void PumpEvents(QEventLoop::ProcessEventsFlags Flags);

  TBoxSession& FSession;
  TMain& FMain;
  QPointer<TFrmPross> FProgressWindow;
  TTiming* FTiming;
  QTimer Timer2;
  QElapsedTimer FSincePump;
  bool FListing = false;
  TWorkHold FBoxListHold;
};

}  // namespace zindora::desktop
