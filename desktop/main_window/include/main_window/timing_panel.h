// TTiming: the small panel in the middle of the main window that shows how
// long an operation has run and how long it still needs. It appears only for
// slow operations (after 2 s, while at most 40 % is done) and follows the
// window's centre when the window is resized.
#pragma once

#include <QFrame>

#include <memory>

#include "support/ole_time.h"

namespace Ui {
class TTiming;
}

namespace zindora::desktop {

// A span of time as "hh:mm:ss"; the hours go on past 24.
[[nodiscard]] QString DurationText(TDateTime Span);

class TTiming : public QFrame {
  Q_OBJECT

 public:
  explicit TTiming(QWidget* Parent);
  ~TTiming() override;

  // The panel's answer to a timing report of an operation Percent done.
  void ShowTiming(TDateTime Elapsed, TDateTime Remaining, int Percent);
  // Puts the panel in the middle of its parent.
  void Centre();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::unique_ptr<Ui::TTiming> FUi;
};

}  // namespace zindora::desktop
