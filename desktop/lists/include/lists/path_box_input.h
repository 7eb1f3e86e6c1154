// What the user asks of the path box (an editable combo of locations with
// their history): Enter or keypad Enter takes the text as typed, a pick from
// the drop-down list takes that entry; each is reported once, as
// LocationRequested. The arrow keys only walk the history into the edit
// text, and nothing completes a typed path from the history: a path that
// merely begins like a visited one is still the path typed.
//
// An editable combo keeps the focus itself and hands keys to its line edit
// without the application's event filters, so Enter is caught on the combo
// (and on the line edit, for a focus put there directly). Caught before the
// combo sees it, Enter neither adds the text to the list nor reports twice
// when the navigation shows a message box.
//
//   auto* Input = new TPathBoxInput(*Combo);
//   connect(Input, &TPathBoxInput::LocationRequested, this, &TMain::GoToTypedPath);
#pragma once

#include <QObject>
#include <QString>

class QComboBox;

namespace zindora::desktop {

class TPathBoxInput : public QObject {
  Q_OBJECT

 public:
  // Watches Box for as long as both live; the input is its child.
  explicit TPathBoxInput(QComboBox& Box);

 signals:
  void LocationRequested(const QString& Text);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Up, Down, Page Up, Page Down: the neighbouring or the outermost entry.
  void StepThroughHistory(int Key);
  void EntryPicked(int Index);

  QComboBox& FBox;
};

}  // namespace zindora::desktop
