/*
 * A light-blue panel that shows itself centred over its parent once an operation looks long: more
 * than two seconds have passed while at most 40 percent is done. While it is visible, it shows
 * elapsed and remaining times as hh:mm:ss and recentres when the parent is resized.
 */
#include "main_window/timing_panel.h"

#include <QEvent>

#include <cmath>

#include "ui_timing_panel.h"

namespace zindora::desktop {

namespace {

constexpr double kShowAfterMs = 2000;
constexpr int kShowUpToPercent = 40;
constexpr double kMsPerDay = 86'400'000.0;
// The panel's colour, a light blue.
constexpr QRgb kBackground = qRgb(0xB0, 0xD8, 0xFF);

}  // namespace

// Span counts days: 0.5 becomes 43,200 seconds and "12:00:00". A negative span shows "00:00:00",
// and hours above 99 take more digits.
QString DurationText(TDateTime Span) {
  const auto Seconds = static_cast<std::int64_t>(std::llround(std::max(0.0, Span) * kMsPerDay / 1000));
  return QStringLiteral("%1:%2:%3")
      .arg(Seconds / 3600, 2, 10, QChar('0'))
      .arg(Seconds / 60 % 60, 2, 10, QChar('0'))
      .arg(Seconds % 60, 2, 10, QChar('0'));
}

TTiming::TTiming(QWidget* Parent) : QFrame(Parent), FUi(std::make_unique<Ui::TTiming>()) {
  FUi->setupUi(this);
  setFixedSize(198, 69);
  QPalette Colours = palette();
  Colours.setColor(QPalette::Window, QColor(kBackground));
  setPalette(Colours);
  hide();
  // Parent must not be null; the filter gives the panel the parent's resizes so it can recentre.
  Parent->installEventFilter(this);
}

TTiming::~TTiming() = default;

void TTiming::ShowTiming(TDateTime Elapsed, TDateTime Remaining, int Percent) {
  if (isHidden() && Elapsed * kMsPerDay > kShowAfterMs && Percent <= kShowUpToPercent) {
    Centre();
    show();
    raise();
  }
  // Reports come for every entry of a listing: a hidden panel skips the texts.
  if (isHidden()) return;
  FUi->lElapsed->setText(DurationText(Elapsed));
  FUi->lRemaining->setText(DurationText(Remaining));
}

void TTiming::Centre() {
  const QWidget* Window = parentWidget();
  move((Window->width() - width()) / 2, (Window->height() - height()) / 2);
}

bool TTiming::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() && Event->type() == QEvent::Resize && isVisible()) Centre();
  return QFrame::eventFilter(Watched, Event);
}

}  // namespace zindora::desktop
