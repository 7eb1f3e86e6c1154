/*
 * Turns the archiver's operation events into feedback on the main window: the progress area, the
 * three status panels, the timing panel and an optional separate progress window. When an
 * operation starts, progress is shown, the timing panel is centred and the box list is held. When
 * it finishes, all of that is undone, the totals are shown and the view is refreshed. RunListing
 * wraps a folder listing in a wait cursor, a window hold and a progress display that appears only
 * after a delay. During file progress and listings, events are processed at most every 333 ms, so
 * the window keeps painting. A 5 s timer keeps the free-space panel current.
 */
#include "main_window/operation_feedback.h"

#include <QApplication>
#include <QLabel>
#include <QStorageInfo>

#include <cmath>

#include <QProgressBar>
#include <QToolButton>

#include "main_window/main_window.h"
#include "main_window/progress_window.h"
#include "main_window/timing_panel.h"
#include "translation/size_text.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

constexpr int kPumpIntervalMs = 333;
constexpr int kFreeSpaceIntervalMs = 5000;
constexpr int kListingProgressAfterMs = 1000;
// A listing shows progress only after 1 s and while under 50 % is done. A listing that is nearly
// finished never shows the bar.
constexpr int kListingProgressBelowPercent = 50;
constexpr int kBuildingListText = 812;
constexpr std::uint32_t kEntriesPerClockReading = 256;

}  // namespace

TOperationFeedback::TOperationFeedback(TBoxSession& Session, TMain& Main)
    : QObject(&Main), FSession(Session), FMain(Main), FTiming(new TTiming(&Main)) {
  AttachArchiveEvents();
  connect(FMain.ProgressArea().Abort, &QToolButton::clicked, this, [this] { FSession.Archiver1.RequestAbort(); });
  Timer2.setInterval(kFreeSpaceIntervalMs);
  connect(&Timer2, &QTimer::timeout, this, &TOperationFeedback::ShowFreeSpace);
  Timer2.start();
  ShowFreeSpace();
  FSincePump.start();
}

void TOperationFeedback::SetProgressWindow(TFrmPross* Window) {
  FProgressWindow = Window;
  connect(Window, &TFrmPross::AbortRequested, this, [this] { FSession.Archiver1.RequestAbort(); });
}

TFrmPross* TOperationFeedback::ProgressWindow() const { return FProgressWindow; }

void TOperationFeedback::AttachArchiveEvents() {
  TArchiverRoot& Archiver = FSession.Archiver1;
  Archiver.OnStartOperation = [this](TArchiverRoot&) { OperationStarted(); };
  Archiver.OnFinishOperation = [this](TArchiverRoot&) { OperationFinished(); };
  Archiver.OnFileProgress = [this](TArchiverRoot&, std::int32_t Percent) { FileProgress(Percent); };
  Archiver.OnShowTiming = [this](TArchiverRoot& Sender, TDateTime Elapsed, TDateTime Remaining) {
    FTiming->ShowTiming(Elapsed, Remaining, Sender.Percent());
  };
  Archiver.OnDisplayMessage = [this](TArchiverRoot&, const std::string& Message) {
    DisplayMessage(QString::fromStdString(Message));
  };
}

void TOperationFeedback::SetStatusText(const QString& Text) {
  QLabel* Panel = FMain.StatusPanel(0);
  Panel->setText(Text);
  Panel->repaint();
}

bool TOperationFeedback::ProgressWindowVisible() const { return FProgressWindow && FProgressWindow->isVisible(); }

void TOperationFeedback::ShowProgress(bool Visible) {
  const TArchiverRoot& Archiver = FSession.Archiver1;
  // While the archiver is busy, a request to hide is ignored, and only showing goes through.
  if (!Visible && Archiver.IsBusy()) return;
  const TMain::TProgressArea Area = FMain.ProgressArea();
  Area.Bar->setRange(0, 100);
  Area.Bar->setValue(0);
  Area.Panel->setVisible(Visible);
  Area.Bar->setVisible(Visible);
  if (FProgressWindow) {
    if (!Visible)
      FProgressWindow->hide();
    else if (!FMain.isVisible())
      FProgressWindow->ShowFor(Archiver.Operation(), 0);
  }
  // The status panel stays blank during progress. Afterwards it shows the selection summary, but
  // only while an archive is open.
  SetStatusText(Visible || !Archiver.Active() ? QString() : FMain.SelectionSummary());
}

void TOperationFeedback::ShowArchiveTotals() {
  const TArchiverRoot& Archiver = FSession.Archiver1;
  const bool OneSegment = Archiver.Options().Contains(oOpenSingleSegment);
  // With the single-segment option, the totals count only the open segment.
  const TArchiveInfo& Info = OneSegment ? Archiver.Header().SegmentInfo : Archiver.Header().ArchiveInfo;
  FMain.StatusPanel(1)->setText(
      FillText(TextById(kTotalsText), {QString::number(Info.FileCount), FormatSize(std::llround(Info.Size))}));
  SetStatusText(FMain.SelectionSummary());
}

void TOperationFeedback::ShowFreeSpace() {
  const QStorageInfo Drive(FSession.ExeDir);
  // A value of -1 stands for a drive whose space can't be read, and FreeSpaceText receives it as
  // is.
  const std::int64_t FreeBytes = Drive.isValid() && Drive.isReady() ? Drive.bytesAvailable() : -1;
  FMain.StatusPanel(2)->setText(FreeSpaceText(FreeBytes));
}

void TOperationFeedback::HoldBoxList(bool Hold) {
  QWidget* List = &FMain.BoxList();
  if (Hold)
    FBoxListHold.Hold(*List);
  else
    FBoxListHold.Release();
  // The list does not repaint while it is held, so rows that are changing are never drawn halfway.
  List->setUpdatesEnabled(!Hold);
}

void TOperationFeedback::OperationStarted() {
  ShowProgress(true);
  FTiming->Centre();
  // Extraction is the only operation that leaves the list free. OperationFinished makes the same
  // test to release it, so Operation() must be the same at both ends.
  if (FSession.Archiver1.Operation() != opExtracting) HoldBoxList(true);
}

void TOperationFeedback::OperationFinished() {
  FTiming->hide();
  ShowProgress(false);
  ShowArchiveTotals();
  if (FSession.Archiver1.Operation() != opExtracting) HoldBoxList(false);
  FMain.RefreshView();
}

void TOperationFeedback::FileProgress(int Percent) {
  const TMain::TProgressArea Area = FMain.ProgressArea();
  Area.Bar->setValue(Percent);
  if (ProgressWindowVisible()) FProgressWindow->SetPercent(Percent);
  PumpEvents(QEventLoop::AllEvents);
  Area.Abort->setEnabled(FSession.Archiver1.CanAbort());
}

void TOperationFeedback::PumpEvents(QEventLoop::ProcessEventsFlags Flags) {
  // Calls that come within 333 ms of the last pump return at once, so frequent progress reports
  // cost little.
  if (FSincePump.elapsed() < kPumpIntervalMs) return;
  FSincePump.restart();
  QCoreApplication::processEvents(Flags);
}

void TOperationFeedback::DisplayMessage(const QString& Message) {
  SetStatusText(Message);
  // While adding, status messages do not replace the file name shown in the progress window.
  if (ProgressWindowVisible() && FSession.Archiver1.Operation() != opAdding) {
    FProgressWindow->ShowFileName(Message);
  }
}

void TOperationFeedback::RunListing(const std::function<void(const TBoxModel::TListingProgress&)>& Listing) {
  const TMain::TProgressArea Area = FMain.ProgressArea();
  // Painted by the window's next paint: a listing that takes long paints it
  // when it shows its progress; a quick one is over before anyone reads it.
  QLabel* Status = FMain.StatusPanel(0);
  Status->setText(TextById(kBuildingListText));
  FListing = true;
  TWorkHold WindowHold;
  WindowHold.Hold(FMain);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QElapsedTimer Started;
  Started.start();
  // Restores the window however the listing ends.
  struct TRestore {
    TOperationFeedback& Feedback;
    TWorkHold& WindowHold;
    bool ProgressShown = false;
    ~TRestore() {
      Feedback.FMain.ProgressArea().Abort->setEnabled(true);
      Feedback.FListing = false;
      WindowHold.Release();
      QApplication::restoreOverrideCursor();
      if (ProgressShown) Feedback.ShowProgress(false);
    }
  } Restore{*this, WindowHold};
  std::uint32_t Entries = 0;
  Listing([&](int Percent) {
    // The clock is read once per few hundred entries, not for each.
    if (++Entries % kEntriesPerClockReading != 0) return;
    if (Area.Panel->isHidden() && Started.elapsed() > kListingProgressAfterMs &&
        FSession.Archiver1.Percent() < kListingProgressBelowPercent) {
      ShowProgress(true);
      Restore.ProgressShown = true;
      // A listing can't be aborted from the button, and Restore enables the button again.
      Area.Abort->setEnabled(false);
      SetStatusText(TextById(kBuildingListText));
    }
    if (!Area.Panel->isHidden()) Area.Bar->setValue(Percent);
    // Paint, but take no input: the list being filled must stay as it is.
    PumpEvents(QEventLoop::ExcludeUserInputEvents);
  });
  // If the archiver is closed or busy, the status text stays at the "building list" text.
  if (FSession.Archiver1.Active() && !FSession.Archiver1.IsBusy()) Status->setText(FMain.SelectionSummary());
}

void TOperationFeedback::MainWindowHidden() {
  const TMain::TProgressArea Area = FMain.ProgressArea();
  // When the main window is hidden during an operation, the separate window continues from the
  // bar's current value.
  if (!FProgressWindow || Area.Panel->isHidden()) return;
  FProgressWindow->ShowFor(FSession.Archiver1.Operation(), Area.Bar->value());
}

void TOperationFeedback::MainWindowShown() {
  if (FProgressWindow) FProgressWindow->hide();
}

}  // namespace zindora::desktop
