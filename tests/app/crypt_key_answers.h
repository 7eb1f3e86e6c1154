// Answering the key prompts and message boxes that an operation under test
// shows, as a user would type and click.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "app/crypt_key_prompt.h"
#include "ui_crypt_key_prompt.h"

// The answer that presses a prompt's Cancel.
inline const QString kCancel = QStringLiteral("<cancel>");

// Answers the modal windows as they come: each key prompt gets the next
// answer (typed, then OK; kCancel presses Cancel), each message box is
// noted and closed. Every prompt and message is recorded in Seen.
class TAnswers : public QObject {
 public:
  explicit TAnswers(QStringList Keys) : FKeys(std::move(Keys)) {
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
      Box->accept();
    } else if (auto* Prompt = qobject_cast<zindora::app::TEnterCryptKey*>(Front);
               Prompt != nullptr && !FKeys.isEmpty() && !FClickPending) {
      Seen << QStringLiteral("prompt: ") + Prompt->Controls().lPrompt->text();
      const QString Key = FKeys.takeFirst();
      if (Key != kCancel) Prompt->Controls().edKey->setText(Key);
      QPushButton* Button = Key == kCancel ? Prompt->Controls().btnCancel : Prompt->Controls().btnOK;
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
  QTimer FTimer;
  bool FClickPending = false;
};
