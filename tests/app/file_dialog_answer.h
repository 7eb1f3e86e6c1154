// Answering the file dialogs that a window under test shows.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QString>
#include <QTimer>

// Chooses Name in the file dialog that the next event shows, noting its title.
inline void AnswerFileDialog(const QString& Name, QString& Title) {
  QTimer::singleShot(0, [Name, &Title] {
    auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    Title = Dialog->windowTitle();
    Dialog->selectFile(Name);
    // What the dialog's own button does with the name typed.
    static_cast<QDialog*>(Dialog)->accept();
  });
}
