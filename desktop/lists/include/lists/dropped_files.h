// The files a drag or the clipboard carries: a URL list (text/uri-list), or
// the desktop's copied-files format ("copy" or "cut", then one URL a line; a
// cut is taken as a copy). Drops, pastes and the paste entries ask the same
// question.
//
// Only files of this machine are taken: "file:///p" and "file://localhost/p".
// A file URL that names another host is refused by name, never read as the
// local path "//host/p"; so is any other scheme. Comment lines ("#...", which
// a URI list may hold) and empty lines are skipped.
#pragma once

#include <QStringList>

class QByteArray;
class QMimeData;

namespace zindora::desktop {

// The items of a file list, without looking at the file system.
struct TFileListItems {
  QStringList Local;    // paths of this machine, percent-decoded
  QStringList Refused;  // the other items, as they were given
};
// Lines: one URL a line, "\r\n" or "\n" ended.
[[nodiscard]] TFileListItems ParseUriList(const QByteArray& Lines);
[[nodiscard]] TFileListItems FileListItems(const QMimeData& Data);

// The file list of Data, its local paths split by whether they are there.
struct TDroppedPaths {
  QStringList Local;    // paths that exist (a link counts, whatever it points to)
  QStringList Missing;  // local paths that are not there (any more)
  QStringList Refused;  // items that are no file of this machine
};
[[nodiscard]] TDroppedPaths DroppedPaths(const QMimeData& Data);
// True when Data carries files of this machine a drop or a paste could add.
[[nodiscard]] bool HoldsFiles(const QMimeData& Data);
// True when the clipboard holds files: the paste entries are enabled then.
[[nodiscard]] bool ClipboardHoldsFiles();

}  // namespace zindora::desktop
