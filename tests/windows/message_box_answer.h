// Answering the message boxes that a window under test shows.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Accepts the message box that the next event shows, noting its caption and text.
inline void AnswerNextMessageBox(QStringList& Shown) {
  QTimer::singleShot(0, [&Shown] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (Box == nullptr) return;
    Shown << Box->windowTitle() << Box->text();
    Box->accept();
  });
}

// While it lives, answers every message box as it is shown with Answer (the
// box's default button when NoButton), noting caption and text of each, so a
// test sees how many boxes a step showed and what they said.
class TMessageBoxRecorder : public QObject {
 public:
  explicit TMessageBoxRecorder(QMessageBox::StandardButton Answer = QMessageBox::NoButton) : FAnswer(Answer) {
    qApp->installEventFilter(this);
  }
  ~TMessageBoxRecorder() override { qApp->removeEventFilter(this); }

  // Caption and text of each box shown, in turn.
  QStringList Shown;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* Box = qobject_cast<QMessageBox*>(Watched);
    if (Box != nullptr && Event->type() == QEvent::Show) {
      Shown << Box->windowTitle() << Box->text();
      QTimer::singleShot(0, Box, [Box = QPointer<QMessageBox>(Box), Answer = FAnswer] {
        if (Box == nullptr) return;
        QAbstractButton* Button =
            Answer != QMessageBox::NoButton ? Box->button(Answer) : static_cast<QAbstractButton*>(Box->defaultButton());
        if (Button != nullptr)
          Button->click();
        else
          Box->accept();
      });
    }
    return false;
  }

 private:
  QMessageBox::StandardButton FAnswer;
};
