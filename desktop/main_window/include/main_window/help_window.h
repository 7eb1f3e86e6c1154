// TFrmHelp: how to use the box, as a fixed text, shown modal from the help
// menus.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFrmHelp;
}

namespace zindora::desktop {

class TFrmHelp : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmHelp(QWidget* Parent = nullptr);
  ~TFrmHelp() override;

 private:
  std::unique_ptr<Ui::TFrmHelp> FUi;
};

}  // namespace zindora::desktop
