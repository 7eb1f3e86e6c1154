// THelpOnSFX: what the keywords <TD>, <WD>, <SD>, <PF> and <AD> in the
// self-extractor's command line and extraction path stand for. The
// self-extracting program replaces them when it runs; this program stores
// them as typed.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class THelpOnSFX;
}

namespace zindora::desktop {

class THelpOnSFX : public QDialog {
  Q_OBJECT

 public:
  explicit THelpOnSFX(QWidget* Parent = nullptr);
  ~THelpOnSFX() override;

 protected:
  bool event(QEvent* Event) override;

 private:
  // The texts break their lines with carriage returns, which a label does
  // not: it breaks at line feeds.
  void BreakLines();

  std::unique_ptr<Ui::THelpOnSFX> FUi;
};

}  // namespace zindora::desktop
