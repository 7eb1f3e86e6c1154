// The files a drag or the clipboard carries: a URL list, or the desktop's
// copied-files format ("copy" or "cut", then one URL a line; a cut is taken
// as a copy). Drops, pastes and the paste entries ask the same question.
#pragma once

#include <QStringList>

class QMimeData;

namespace zindora::app {

// The local paths Data carries; Remote is true when some item was no local file.
struct TDroppedPaths {
  QStringList Local;
  bool Remote = false;
};
[[nodiscard]] TDroppedPaths DroppedPaths(const QMimeData& Data);
// True when Data carries files a drop or a paste could add.
[[nodiscard]] bool HoldsFiles(const QMimeData& Data);
// True when the clipboard holds files: the paste entries are enabled then.
[[nodiscard]] bool ClipboardHoldsFiles();

}  // namespace zindora::app
