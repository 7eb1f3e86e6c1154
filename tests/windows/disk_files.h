// Reading back what a test of the box program wrote to disk.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

// The files below Folder, relative, with "/" between folders, sorted.
inline QStringList FilesBelow(const QString& Folder) {
  QStringList Files;
  QDirIterator Walk(Folder, QDir::Files, QDirIterator::Subdirectories);
  while (Walk.hasNext()) Files << QDir(Folder).relativeFilePath(Walk.next());
  Files.sort();
  return Files;
}

// The bytes of File, or "(missing)" when it cannot be read.
inline QByteArray Content(const QString& File) {
  QFile Read(File);
  return Read.open(QIODevice::ReadOnly) ? Read.readAll() : QByteArray("(missing)");
}
