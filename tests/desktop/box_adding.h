// Adding to a box under test: drops delivered as the desktop delivers them,
// and the box's names read back from its file.
#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "session/box_session.h"
#include "windows/box_files.h"

// The names the box file holds, empty folders too, in the order they were
// stored, read back after the main window lets go of it.
inline QStringList StoredInBoxInOrder(zindora::desktop::TBoxSession& Session) {
  using namespace zindora;
  Session.Archiver1.Close();
  TArchiver Reader;
  Reader.SetFileName(Session.BoxFileName().toStdString());
  Reader.SetOptions(TOptions{oEnumerateAfterOpen, oMaintainFileDirectory});
  Reader.Open();
  QStringList Names;
  for (std::int32_t Index = 0; Index < Reader.FileCount(); ++Index)
    Names << QString::fromStdString(Reader.NameEncoding().ToNative(Reader.Files(Index).Entry.Name));
  return Names;
}

// The same, sorted.
inline QStringList StoredInBox(zindora::desktop::TBoxSession& Session) {
  QStringList Names = StoredInBoxInOrder(Session);
  Names.sort();
  return Names;
}

// A drag of Paths: local paths, or URLs when they hold a scheme.
inline std::unique_ptr<QMimeData> UrlData(const QStringList& Paths) {
  auto Data = std::make_unique<QMimeData>();
  QList<QUrl> Urls;
  for (const QString& Path : Paths) Urls << (Path.contains(u':') ? QUrl(Path) : QUrl::fromLocalFile(Path));
  Data->setUrls(Urls);
  return Data;
}

// Drags Data over Target and drops it there, as the desktop delivers a drop;
// returns whether Target took the drag.
inline bool DropOn(QWidget& Target, const QMimeData& Data) {
  const QPoint Centre = Target.rect().center();
  QDragEnterEvent Enter(Centre, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Target, &Enter);
  if (!Enter.isAccepted()) return false;
  QDropEvent Drop(QPointF(Centre), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Target, &Drop);
  return true;
}
