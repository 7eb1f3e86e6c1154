// Answering the file dialogs that a window under test shows.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QTimer>

// Chooses Name in the next file dialog shown, noting its title. The dialog
// reads its folder in the background: the answer is given only once the
// dialog holds Name as its choice, so a folder read late cannot change it.
inline void AnswerFileDialog(const QString& Name, QString& Title) {
  auto* Watch = new QTimer(qApp);
  Watch->setInterval(5);
  QObject::connect(Watch, &QTimer::timeout, Watch, [Watch, Name, &Title] {
    auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    Dialog->setDirectory(QFileInfo(Name).absolutePath());
    Dialog->selectFile(Name);
    const QStringList Chosen = Dialog->selectedFiles();
    if (Chosen.size() != 1 || QDir::cleanPath(Chosen.constFirst()) != QDir::cleanPath(Name)) return;
    Title = Dialog->windowTitle();
    Watch->deleteLater();
    Watch->stop();
    // What the dialog's own button does with the name typed.
    static_cast<QDialog*>(Dialog)->accept();
  });
  Watch->start();
}
