/*
 * Turns drag or clipboard data into lists of local file paths. ParseUriList reads a URI list line
 * by line, keeping local file URLs as paths and everything else as refused text. FileListItems
 * prefers the standard URI list format; otherwise it reads the copied-files format below its first
 * line. DroppedPaths then splits the local paths by whether they exist on disk, and HoldsFiles and
 * ClipboardHoldsFiles only ask whether any local path is present.
 */
#include "lists/dropped_files.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace zindora::desktop {

namespace {

const QString kUriListFormat = QStringLiteral("text/uri-list");
const QString kCopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");

// The local path a URL names, or nothing when it names no file of this machine.
std::optional<QString> LocalPathOf(const QByteArray& Item) {
  const QUrl Url = QUrl::fromEncoded(Item);
  // Only file URLs qualify; an empty host or "localhost" in any letter case means this machine,
  // and any other host is refused.
  if (!Url.isValid() || Url.scheme() != QLatin1String("file")) return std::nullopt;
  if (!Url.host().isEmpty() && Url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  // Decoded as bytes: a name is whatever bytes the file system holds.
  const QByteArray Path = QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1());
  // A path that is not absolute after decoding is refused.
  if (!Path.startsWith('/')) return std::nullopt;
  return QFile::decodeName(Path);
}

}  // namespace

TFileListItems ParseUriList(const QByteArray& Lines) {
  TFileListItems Items;
  for (const QByteArray& Line : Lines.split('\n')) {
    const QByteArray Item = Line.trimmed();
    // Trimming also drops the "\r" of CRLF line ends; blank lines and lines starting with "#" are
    // skipped.
    if (Item.isEmpty() || Item.startsWith('#')) continue;
    if (const std::optional<QString> Path = LocalPathOf(Item))
      Items.Local << *Path;
    else
      Items.Refused << QString::fromUtf8(Item);
  }
  return Items;
}

TFileListItems FileListItems(const QMimeData& Data) {
  if (Data.hasFormat(kUriListFormat)) return ParseUriList(Data.data(kUriListFormat));
  // The first line says "copy" or "cut".
  const QByteArray Copied = Data.data(kCopiedFilesFormat);
  const qsizetype FirstLineEnd = Copied.indexOf('\n');
  // Data without a newline, including missing copied-files data, yields empty lists.
  return FirstLineEnd < 0 ? TFileListItems{} : ParseUriList(Copied.mid(FirstLineEnd + 1));
}

TDroppedPaths DroppedPaths(const QMimeData& Data) {
  const TFileListItems Items = FileListItems(Data);
  TDroppedPaths Paths;
  Paths.Refused = Items.Refused;
  for (const QString& Path : Items.Local) {
    const QFileInfo Info(Path);
    (Info.exists() || Info.isSymLink() ? Paths.Local : Paths.Missing) << Path;
  }
  return Paths;
}

bool HoldsFiles(const QMimeData& Data) { return !FileListItems(Data).Local.isEmpty(); }

bool ClipboardHoldsFiles() {
  const QMimeData* Data = QGuiApplication::clipboard()->mimeData();
  return Data != nullptr && HoldsFiles(*Data);
}

}  // namespace zindora::desktop
