// TAboutBox: the product, its version and where to reach its makers. The
// e-mail and web labels act as links: pointing at one underlines it, and a
// click hands it to the desktop (the mail program, the browser).
#pragma once

#include <QDialog>
#include <QUrl>

#include <memory>

class QLabel;

namespace Ui {
class TAboutBox;
}

namespace zindora::desktop {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* Parent = nullptr);
  ~TAboutBox() override;

  // What a click on the label opens; empty for other labels.
  [[nodiscard]] QUrl LinkOf(const QLabel* Label) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::unique_ptr<Ui::TAboutBox> FUi;
};

}  // namespace zindora::desktop
