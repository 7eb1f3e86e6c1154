// Answering the key prompts and message boxes of a window under test.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "session/crypt_key_prompt.h"
#include "windows/form_control.h"

inline const QString kCancel = QStringLiteral("<cancel>");

// Answers the modal windows as they come: each key prompt gets the next
// answer (typed, then OK; kCancel presses Cancel), each message box is
// noted and answered with MessageAnswer (accepted when it has no such
// button). Every prompt and message is recorded in Seen.
class TAnswers : public QObject {
 public:
  explicit TAnswers(QStringList Keys, QMessageBox::StandardButton MessageAnswer = QMessageBox::NoButton)
      : FKeys(std::move(Keys)), FMessageAnswer(MessageAnswer) {
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, &TAnswers::AnswerWindowInFront);
    FTimer.start();
  }

  QStringList Seen;
  [[nodiscard]] bool AllUsed() const { return FKeys.isEmpty(); }

 private:
  void AnswerWindowInFront() {
    QWidget* Front = QApplication::activeModalWidget();
    if (auto* Box = qobject_cast<QMessageBox*>(Front)) {
      Seen << QStringLiteral("message: ") + Box->text();
      if (QAbstractButton* Button = Box->button(FMessageAnswer))
        Button->click();
      else
        Box->accept();
    } else if (auto* Prompt = qobject_cast<zindora::desktop::TEnterCryptKey*>(Front);
               Prompt != nullptr && !FKeys.isEmpty() && !FClickPending) {
      Seen << QStringLiteral("prompt: ") + Control<QLabel>(*Prompt, "lPrompt")->text();
      const QString Key = FKeys.takeFirst();
      if (Key != kCancel) Control<QLineEdit>(*Prompt, "edKey")->setText(Key);
      QPushButton* Button =
          Key == kCancel ? Control<QPushButton>(*Prompt, "btnCancel") : Control<QPushButton>(*Prompt, "btnOK");
      // Clicked from a posted call, not from this timer: a refusal's message
      // box runs its own loop, in which the timer must go on answering.
      FClickPending = true;
      QMetaObject::invokeMethod(
          this,
          [this, Button] {
            FClickPending = false;
            QTest::mouseClick(Button, Qt::LeftButton);
          },
          Qt::QueuedConnection);
    }
  }

  QStringList FKeys;
  QMessageBox::StandardButton FMessageAnswer;
  QTimer FTimer;
  bool FClickPending = false;
};
