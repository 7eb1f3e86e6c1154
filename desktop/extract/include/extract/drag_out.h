// Dragging files out of the box list to any file manager (XDND).
//
// A press of the left button alone on the box list arms a drag; a move of
// more than 10 pixels with a selection starts it, with copy as the only
// action. The drag offers the selected files and folders as a URL list of
// paths in a folder of its own below the private temporary folder. Nothing
// is written while the pointer moves: file managers ask for the list then,
// and get the names. The files are extracted when the button is released
// over a target that takes a copy, before the target hears of the drop (a
// file manager copies from the names it got while the pointer moved); a
// drag cancelled with Escape, or dropped on one of our own windows, writes
// nothing. No dialog can work inside the drag, so the key of encrypted rows
// is asked before the drag begins, and an error of the extraction cancels
// the drop and is shown afterwards. The folders the drops filled are removed
// when the box closes, and when the program ends.
//
//   TDragOut DragOut(Windows.Main, Extract);  // wires the box list
#pragma once

#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "extract/extract_command.h"
#include "main_window/main_window.h"
#include "session/box_session.h"

namespace zindora::desktop {

// The data of one drag: the URL list of where the dragged rows go in the
// drag's folder, until Drop writes them there; from then on the list of what
// was written, empty when the extraction failed. Every request gets a valid
// list, an empty one too (a file manager fails on a refused answer).
class TDragOutData : public QMimeData {
  Q_OBJECT

 public:
  // Extract writes the files and answers their URLs, or nothing when it failed.
  using TExtraction = std::function<std::optional<QList<QUrl>>()>;
  TDragOutData(const QList<QUrl>& Planned, TExtraction Extract);

  [[nodiscard]] QStringList formats() const override;

  // Writes the files, the first time only; true when the target may copy them.
  bool Drop();
  // Lets go of the extraction (and the key it holds) of a drag that ended without a drop.
  void Forget() { FExtract = nullptr; }
  [[nodiscard]] bool Dropped() const { return FDropped; }

 protected:
  [[nodiscard]] QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

 private:
  TExtraction FExtract;
  bool FDropped = false;
  bool FWritten = false;
  QByteArray FUriList;
};

class TDragOut : public QObject {
  Q_OBJECT

 public:
  TDragOut(TBoxSession& Session, TMain& Main, TExtractCommand& Extract);
  ~TDragOut() override;

  // The data a drag of the box list's selection carries; Key answers the
  // extraction's request for a key (asked beforehand by StartDrag).
  [[nodiscard]] std::unique_ptr<TDragOutData> DragData(const std::optional<std::string>& Key = std::nullopt);
  // Runs the drag of the selection (a nested event loop until it ends),
  // after asking for the key when encrypted rows are dragged.
  void StartDrag();

  // Removes the folders that drags filled.
  void RemoveCopies();
  // The folders that drags filled and that are still kept.
  [[nodiscard]] const QStringList& TempCleanupList() const { return FTempCleanupList; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // A selected row: a file's entry name or a folder's path in the box
  // ("a\b\c.txt", "a\b"), decoded.
  struct TDraggedPlace {
    QString BoxPath;
    bool IsFolder = false;
  };
  // The selected rows, in list order.
  [[nodiscard]] QList<TDraggedPlace> DraggedPlaces() const;
  // True when Selection takes in an encrypted entry whose key the
  // component does not hold.
  [[nodiscard]] bool NeedsKey(const TEntrySelection& Selection) const;
  // Asks for the key of encrypted entries; nothing when the user cancelled.
  [[nodiscard]] std::optional<std::string> AskKey() const;
  // Extracts Selection into Folder (made here, below the private temporary
  // folder); the URLs of what it wrote there for Places, nothing when it
  // failed (the folder is then removed).
  [[nodiscard]] std::optional<QList<QUrl>> ExtractForDrop(const QString& Folder, const TEntrySelection& Selection,
                                                          const QList<TDraggedPlace>& Places,
                                                          const std::optional<std::string>& Key);

  TBoxSession& FSession;
  TMain& FMain;
  TExtractCommand& FExtract;
  QStringList FTempCleanupList;
  bool FDragArmed = false;
  QPoint FDragStart;
  // Counts the closes of the box: a drag's data made before the last close
  // points into a file list that is gone and is no longer extracted.
  int FBoxGeneration = 0;
};

}  // namespace zindora::desktop
