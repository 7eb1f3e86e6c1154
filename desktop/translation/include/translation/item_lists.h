// Item lists that follow the interface language.
//
// A window's combo boxes, radio groups and list columns are filled from
// multi-item texts whose items are separated by carriage returns. After the
// translation service has written a language's captions into a window it
// sends the window one RefillItemListsEvent; a window that shows such lists
// handles it (in event() or customEvent()) and refills them from TextById.
// The choices are set afterwards by the command that shows the window.
//
//   bool TAdd::event(QEvent* Event) {
//     if (Event->type() == RefillItemListsEvent()) {
//       cbComprLevel->clear();
//       cbComprLevel->addItems(ItemsOfText(911));
//     }
//     return QDialog::event(Event);
//   }
#pragma once

#include "translation/text_lookup.h"

#include <QEvent>
#include <QStringList>

namespace zindora::desktop {

// The event type, registered with Qt on first use and the same for the
// whole run.
[[nodiscard]] inline QEvent::Type RefillItemListsEvent() {
  static const auto Type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return Type;
}

// The items of a multi-item text; none when the table has no text.
[[nodiscard]] inline QStringList ItemsOfText(int Id) {
  const QString Text = TextById(Id);
  return Text.isEmpty() ? QStringList() : Text.split(u'\r');
}

}  // namespace zindora::desktop
