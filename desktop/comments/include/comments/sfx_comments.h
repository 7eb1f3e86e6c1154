// TSFXComments: the texts a self-extracting program shows when it starts and
// after it has extracted. The dialog keeps the texts accepted with OK (at
// first none) and shows them again each time it opens; Cancel leaves them
// as they were.
//
//   TSFXComments Comments(&Config);
//   Comments.exec();
//   Comments.Before();  Comments.After();
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TSFXComments;
}

namespace zindora::desktop {

class TSFXComments : public QDialog {
  Q_OBJECT

 public:
  explicit TSFXComments(QWidget* Parent = nullptr);
  ~TSFXComments() override;

  // The texts accepted last.
  [[nodiscard]] const QString& Before() const { return FBefore; }
  [[nodiscard]] const QString& After() const { return FAfter; }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void btnOkClick();
  // Empties both texts on screen; they are kept only with OK.
  void Button1Click();

  std::unique_ptr<Ui::TSFXComments> FUi;
  QString FBefore;
  QString FAfter;
};

}  // namespace zindora::desktop
