/*
 * Turns drag or clipboard data into local paths: a URL list when the data has one, otherwise the
 * desktop's copied-files text, one URL per line.
 */
#include "app/dropped_files.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace zindora::app {

namespace {

const QString kCopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");

QList<QUrl> UrlsOf(const QMimeData& Data) {
  if (Data.hasUrls()) return Data.urls();
  // The first line says "copy" or "cut".
  QList<QUrl> Urls;
  // Data without this format gives an empty array and so no lines; empty lines, such as a trailing
  // newline, add no URL.
  const QStringList Lines = QString::fromUtf8(Data.data(kCopiedFilesFormat)).split(u'\n', Qt::SkipEmptyParts);
  // Starting at 1 skips the copy-or-cut line.
  for (qsizetype Line = 1; Line < Lines.size(); ++Line) Urls << QUrl(Lines[Line].trimmed());
  return Urls;
}

}  // namespace

TDroppedPaths DroppedPaths(const QMimeData& Data) {
  TDroppedPaths Paths;
  // A non-local URL only sets Remote and is never added to Local.
  for (const QUrl& Url : UrlsOf(Data)) {
    if (Url.isLocalFile())
      Paths.Local << Url.toLocalFile();
    else
      Paths.Remote = true;
  }
  return Paths;
}

bool HoldsFiles(const QMimeData& Data) { return !DroppedPaths(Data).Local.isEmpty(); }

bool ClipboardHoldsFiles() {
  const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
  return Data != nullptr && HoldsFiles(*Data);
}

}  // namespace zindora::app
