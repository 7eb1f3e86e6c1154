#include "main_window/status_panel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace zindora::desktop {

namespace {

constexpr char16_t kEllipsis[] = u"…";
constexpr int kGap = 4;

}  // namespace

TStatusPanel::TStatusPanel(QWidget* Parent) : QLabel(Parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Room between neighbouring panels.
  setContentsMargins(kGap, 0, kGap, 0);
}

QSize TStatusPanel::sizeHint() const {
  const QMargins Margins = contentsMargins();
  return {fontMetrics().horizontalAdvance(text()) + Margins.left() + Margins.right() + 2 * margin(),
          QLabel::sizeHint().height()};
}

QSize TStatusPanel::minimumSizeHint() const {
  return {fontMetrics().horizontalAdvance(QString::fromUtf16(kEllipsis)), QLabel::minimumSizeHint().height()};
}

// The whole text where its advance fits: eliding measures a little wider
// than the advance the size hint asks for, and would cut a text that fits.
QString TStatusPanel::ShownText() const {
  const int Room = contentsRect().width();
  const QFontMetrics Metrics = fontMetrics();
  return Metrics.horizontalAdvance(text()) <= Room ? text() : Metrics.elidedText(text(), Qt::ElideRight, Room);
}

bool TStatusPanel::IsCut() const { return ShownText() != text(); }

bool TStatusPanel::event(QEvent* Event) {
  if (Event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const auto* Help = static_cast<QHelpEvent*>(Event);
    if (IsCut())
      QToolTip::showText(Help->globalPos(), text(), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QLabel::event(Event);
}

void TStatusPanel::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  style()->drawItemText(&Painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

}  // namespace zindora::desktop
