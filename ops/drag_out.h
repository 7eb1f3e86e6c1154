// Dragging files out of the box list to any file manager (XDND).
//
// A press of the left button alone on the box list arms a drag; a move of
// more than 10 pixels with a selection starts it, with copy as the only
// action. The drag offers the selected files and folders as a URL list of
// paths in a new folder of its own below the private temporary folder, and
// extracts them there only when the drop target first asks for the list: a
// cancelled drag, or a drop on one of our own windows, extracts nothing.
// The folders the drags filled are removed when the box closes, and when the
// program ends.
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
#include <utility>

#include "app/main_window.h"
#include "ops/extract_command.h"

namespace zindora::ops {

// The data of one drag: a URL list that is made once, by Extract, at the
// first request for it. Extract answers the list, or nothing when the
// extraction failed; the drag then carries no data.
class TDragOutData : public QMimeData {
  Q_OBJECT

 public:
  using TExtraction = std::function<QList<QUrl>()>;
  explicit TDragOutData(TExtraction Extract) : FExtract(std::move(Extract)) {}

  [[nodiscard]] QStringList formats() const override;

 protected:
  [[nodiscard]] QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

 private:
  TExtraction FExtract;
  mutable bool FAsked = false;
  mutable QByteArray FUriList;
};

class TDragOut : public QObject {
  Q_OBJECT

 public:
  TDragOut(app::TMain& Main, TExtractCommand& Extract);
  ~TDragOut() override;

  // The data a drag of the box list's selection carries.
  [[nodiscard]] std::unique_ptr<TDragOutData> DragData();
  // Runs the drag of the selection (a nested event loop until it ends).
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
  // Extracts Selection into a new folder below the private temporary
  // folder; the URLs of what it wrote there for Places, none when it failed
  // (the folder is then removed).
  [[nodiscard]] QList<QUrl> ExtractForDrop(const app::TEntrySelection& Selection, const QList<TDraggedPlace>& Places);

  app::TMain& FMain;
  TExtractCommand& FExtract;
  QStringList FTempCleanupList;
  bool FDragArmed = false;
  QPoint FDragStart;
  // Counts the closes of the box: a drag's data made before the last close
  // points into a file list that is gone and is no longer extracted.
  int FBoxGeneration = 0;
};

}  // namespace zindora::ops
