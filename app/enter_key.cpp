/*
 * Filters key presses on one widget and turns both Return and Enter into a single EnterPressed
 * signal.
 */
#include "app/enter_key.h"

#include <QKeyEvent>
#include <QWidget>

namespace zindora::app {

TEnterKeyCatcher::TEnterKeyCatcher(QWidget& Watched) : QObject(&Watched) { Watched.installEventFilter(this); }

bool TEnterKeyCatcher::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return QObject::eventFilter(Watched, Event);
  const auto* Key = static_cast<QKeyEvent*>(Event);
  // Other keys pass on. Returning true after emitting keeps the widget from seeing Enter.
  if (Key->key() != Qt::Key_Return && Key->key() != Qt::Key_Enter) return false;
  emit EnterPressed();
  return true;
}

}  // namespace zindora::app
