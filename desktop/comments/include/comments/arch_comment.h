// TArchComment: an archive's comment in a read-only memo, shown when an
// opened archive carries one. The cancel button serves windows that edit a
// comment; showing one hides it.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TArchComment;
}

namespace zindora::desktop {

class TArchComment : public QDialog {
  Q_OBJECT

 public:
  explicit TArchComment(QWidget* Parent = nullptr);
  ~TArchComment() override;

  // Shows Comment modally (text 737 for caption); an empty one shows nothing.
  void ShowComment(const QString& Comment);

 private:
  std::unique_ptr<Ui::TArchComment> FUi;
};

}  // namespace zindora::desktop
