#include "lists/path_box_input.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace zindora::desktop {

TPathBoxInput::TPathBoxInput(QComboBox& Box) : QObject(&Box), FBox(Box) {
  FBox.setCompleter(nullptr);
  FBox.setInsertPolicy(QComboBox::NoInsert);
  FBox.installEventFilter(this);
  if (QLineEdit* Edit = FBox.lineEdit()) {
    Edit->installEventFilter(this);
    // When the edit loses the focus, the combo would pick the history entry
    // the text matches and report it as activated: leaving a typed path for
    // the list would navigate again, to that entry.
    disconnect(Edit, &QLineEdit::editingFinished, &FBox, nullptr);
  }
  connect(&FBox, &QComboBox::activated, this, &TPathBoxInput::EntryPicked);
}

// The list is left alone while it reports the pick: the navigation rewrites
// the history, so it runs once the combo has finished with the list.
void TPathBoxInput::EntryPicked(int Index) {
  const QString Text = FBox.itemText(Index);
  QMetaObject::invokeMethod(
      this, [this, Text] { emit LocationRequested(Text); }, Qt::QueuedConnection);
}

bool TPathBoxInput::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return QObject::eventFilter(Watched, Event);
  const auto* Key = static_cast<QKeyEvent*>(Event);
  switch (Key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit LocationRequested(FBox.currentText());
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Alt+Down opens the list, as in every combo.
      if ((Key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) != 0) return false;
      StepThroughHistory(Key->key());
      return true;
    default:
      return false;
  }
}

void TPathBoxInput::StepThroughHistory(int Key) {
  const int Last = FBox.count() - 1;
  if (Last < 0) return;
  int Index = FBox.currentIndex();
  switch (Key) {
    case Qt::Key_Up:
      Index = std::max(Index - 1, 0);
      break;
    case Qt::Key_Down:
      Index = std::min(Index + 1, Last);
      break;
    case Qt::Key_PageUp:
      Index = 0;
      break;
    default:
      Index = Last;
      break;
  }
  FBox.setCurrentIndex(Index);
}

}  // namespace zindora::desktop
