// Enter and Return on a widget, taken as one command. An editable combo box
// reports Enter through its line edit's returnPressed, and when a slot of that
// signal moves the focus (a message box) the combo box hands the same key
// back to its line edit, which reports it once more. Catching the key before
// the line edit sees it gives exactly one report per key press.
#pragma once

#include <QObject>

class QWidget;

namespace zindora::app {

class TEnterKeyCatcher : public QObject {
  Q_OBJECT

 public:
  // Watches Watched for as long as both live; the catcher is its child.
  explicit TEnterKeyCatcher(QWidget& Watched);

 signals:
  void EnterPressed();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

}  // namespace zindora::app
