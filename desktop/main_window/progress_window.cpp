/*
 * A stay-on-top progress dialog for archiver operations. ShowFor places it, clears the file labels
 * and sets the percent, title and animation for the operation, then shows it and starts the
 * animation. SetPercent, ShowFileName and ShowFileRoute update it during the run. A close by the
 * user emits AbortRequested, and any hiding stops the animation.
 */
#include "main_window/progress_window.h"

#include "translation/text_ids.h"
#include "translation/text_lookup.h"
#include "ui_progress_window.h"

namespace zindora::desktop {

namespace {

constexpr QPoint kPlace{30, 40};

// Enumerating and deleting have their own animations; adding, extracting and every other operation
// show the copy animation.
TAnimationKind AnimationFor(TArchiverOperation Operation) {
  switch (Operation) {
    case opEnumerating:
      return TAnimationKind::FindFolder;
    case opDeleting:
      return TAnimationKind::Delete;
    default:
      return TAnimationKind::Copy;
  }
}

}  // namespace

TFrmPross::TFrmPross()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint), FUi(std::make_unique<Ui::TFrmPross>()) {
  FUi->setupUi(this);
  QFont Font = font();
  Font.setPixelSize(12);
  setFont(Font);
  FUi->ProgressBar1->setRange(0, 100);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmPross::~TFrmPross() = default;

QString TFrmPross::CaptionFor(TArchiverOperation Operation) {
  switch (Operation) {
    case opAdding:
      return TextById(kAddingCaptionText);
    case opExtracting:
      return TextById(kExtractingCaptionText);
    case opEnumerating:
      return TextById(kReadingCaptionText);
    case opDeleting:
      return TextById(kDeletingCaptionText);
    // Any other operation gets an empty window title.
    default:
      return {};
  }
}

void TFrmPross::ShowFor(TArchiverOperation Operation, int Percent) {
  move(kPlace);
  FUi->labfname->clear();
  FUi->labfpath->clear();
  SetPercent(Percent);
  setWindowTitle(CaptionFor(Operation));
  FUi->Animate1->SetKind(AnimationFor(Operation));
  show();
  raise();
  activateWindow();
  FUi->Animate1->Start();
}

void TFrmPross::SetPercent(int Percent) { FUi->ProgressBar1->setValue(Percent); }

void TFrmPross::ShowFileName(const QString& Name) {
  FUi->labfname->setText(Name);
  // repaint draws the name at once instead of waiting for a later event-loop pass.
  FUi->labfname->repaint();
}

void TFrmPross::ShowFileRoute(const QString& Name, const QString& Route) {
  FUi->labfpath->setText(Route);
  ShowFileName(Name);
  FUi->labfpath->repaint();
}

// Every way of closing the window ends here (the cancel button, Escape, the
// window manager's close); hiding it from the program does not.
void TFrmPross::done(int Result) {
  QDialog::done(Result);
  // The signal comes after QDialog::done, so the dialog is already closed when listeners react.
  emit AbortRequested();
}

void TFrmPross::hideEvent(QHideEvent* Event) {
  FUi->Animate1->Stop();
  QDialog::hideEvent(Event);
}

}  // namespace zindora::desktop
