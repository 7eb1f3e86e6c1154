// One panel of the main window's status bar. A text longer than the panel
// is cut with "…" at its end and shown whole in the panel's tooltip, and the
// panel never asks the window to grow for it: a long hint or a big free-space
// figure must not widen the window, nor push the other panels off it.
// text() stays the whole text.
#pragma once

#include <QLabel>

namespace zindora::desktop {

class TStatusPanel : public QLabel {
  Q_OBJECT

 public:
  explicit TStatusPanel(QWidget* Parent = nullptr);

  // The width the whole text needs.
  [[nodiscard]] QSize sizeHint() const override;
  // Room for "…" only: the window decides the panel's width.
  [[nodiscard]] QSize minimumSizeHint() const override;
  // The text as the panel shows it: whole, or cut to the panel's width.
  [[nodiscard]] QString ShownText() const;
  // True while the panel is too narrow for its whole text.
  [[nodiscard]] bool IsCut() const;

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
};

}  // namespace zindora::desktop
