/*
 * Draws a small moving picture of an operation: a folder icon on the left, a target icon on the
 * right (none for a folder search) and a smaller traveller icon moving between them. SetKind picks
 * the three icons and repaints. Start resets the frame to 0 and starts a 40 ms timer, and each
 * tick of that timer advances the frame and repaints. Stop halts the timer, and paintEvent draws
 * the traveller only while IsRunning holds, so a stopped animation shows just the end icons.
 */
#include "main_window/operation_animation.h"

#include <QPainter>

#include "lists/icons.h"

namespace zindora::desktop {

namespace {

constexpr int kFrameIntervalMs = 40;
// One trip is 30 frames of 40 ms, about 1.2 s. Advance wraps frame 29 back to 0, so the trip
// starts over.
constexpr int kFramesPerTrip = 30;
constexpr int kEndIconSize = 48;
constexpr int kTravellerSize = 24;

QIcon FolderIcon() { return ThemeIcon("folder", QStyle::SP_DirIcon); }

}  // namespace

TOperationAnimation::TOperationAnimation(QWidget* Parent) : QWidget(Parent) {
  setFixedSize(272, 60);
  FTimer.setInterval(kFrameIntervalMs);
  connect(&FTimer, &QTimer::timeout, this, &TOperationAnimation::Advance);
  SetKind(TAnimationKind::Copy);
}

void TOperationAnimation::SetKind(TAnimationKind Kind) {
  FKind = Kind;
  FSource = FolderIcon();
  switch (Kind) {
    case TAnimationKind::Copy:
      FTarget = FolderIcon();
      FTraveller = ThemeIcon("text-x-generic", QStyle::SP_FileIcon);
      break;
    case TAnimationKind::FindFolder:
      FTarget = QIcon();
      FTraveller = ThemeIcon("edit-find", QStyle::SP_FileDialogContentsView);
      break;
    case TAnimationKind::Delete:
      FTarget = ThemeIcon("user-trash", QStyle::SP_TrashIcon);
      FTraveller = ThemeIcon("text-x-generic", QStyle::SP_FileIcon);
      break;
  }
  update();
}

void TOperationAnimation::Start() {
  FFrame = 0;
  FTimer.start();
}

void TOperationAnimation::Stop() { FTimer.stop(); }

void TOperationAnimation::Advance() {
  FFrame = (FFrame + 1) % kFramesPerTrip;
  update();
}

void TOperationAnimation::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  const int Top = (height() - kEndIconSize) / 2;
  const QRect SourceBox(0, Top, kEndIconSize, kEndIconSize);
  const QRect TargetBox(width() - kEndIconSize, Top, kEndIconSize, kEndIconSize);
  FSource.paint(&Painter, SourceBox);
  if (!FTarget.isNull()) FTarget.paint(&Painter, TargetBox);
  if (!IsRunning()) return;
  // The traveller goes from the source to the target in an arc; a search
  // only sweeps across the source and back.
  const double Share = static_cast<double>(FFrame) / (kFramesPerTrip - 1);
  int Left = 0;
  int Lift = 0;
  if (FKind == TAnimationKind::FindFolder) {
    // Sweep rises from 0 to 1 over the first half and falls back. At Share 0.5, Left = 1 × (48 −
    // 12) = 36 px.
    const double Sweep = Share < 0.5 ? Share * 2 : (1 - Share) * 2;
    Left = static_cast<int>(Sweep * (kEndIconSize - kTravellerSize / 2));
    Lift = kTravellerSize / 3;
  } else {
    const int Span = TargetBox.center().x() - SourceBox.center().x();
    Left = SourceBox.center().x() - kTravellerSize / 2 + static_cast<int>(Share * Span);
    // This is a parabola that is 0 at both ends and peaks at Share 0.5. At the 60 px height, Top
    // is 6, so the peak lift is 4 × 0.25 × (6 + 12) = 18 px.
    Lift = static_cast<int>(4 * Share * (1 - Share) * (Top + kTravellerSize / 2));
  }
  FTraveller.paint(&Painter,
                   QRect(Left, Top + kEndIconSize / 2 - kTravellerSize / 2 - Lift, kTravellerSize, kTravellerSize));
}

}  // namespace zindora::desktop
