// The moving picture at the top of the progress window: a document that
// travels from where the work takes it to where it goes, drawn with the
// desktop's icons so it stays sharp at any scale.
#pragma once

#include <QIcon>
#include <QTimer>
#include <QWidget>

namespace zindora::desktop {

enum class TAnimationKind {
  Copy,        // a document from a folder into a folder
  FindFolder,  // a magnifier passing over a folder
  Delete,      // a document from a folder into the trash
};

class TOperationAnimation : public QWidget {
  Q_OBJECT

 public:
  explicit TOperationAnimation(QWidget* Parent = nullptr);

  void SetKind(TAnimationKind Kind);
  [[nodiscard]] TAnimationKind Kind() const { return FKind; }
  void Start();
  void Stop();
  [[nodiscard]] bool IsRunning() const { return FTimer.isActive(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void Advance();

  TAnimationKind FKind = TAnimationKind::Copy;
  QIcon FSource;
  QIcon FTarget;
  QIcon FTraveller;
  QTimer FTimer;
  int FFrame = 0;
};

}  // namespace zindora::desktop
