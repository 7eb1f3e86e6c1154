// Answering the message boxes that a window under test shows.
#pragma once

#include <QApplication>
#include <QMessageBox>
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
