#include "ops/drag_out.h"

#include <QAbstractItemView>
#include <QDir>
#include <QDrag>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/stored_path.h"
#include "support/temp_files.h"
#include "ui_main_window.h"

namespace zindora::ops {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// How far the pointer moves, across or down, before a press becomes a drag.
constexpr int kDragDistance = 10;

// Both separate the parts of a stored name on extraction.
const QRegularExpression kNameSeparators(QStringLiteral("[\\\\/]"));

// A file the drop's extraction wrote: its entry's name, decoded, and where
// it went.
struct TWrittenFile {
  QString Name;
  QString Path;
};

// The folders the extraction makes for the folder part of Remainder
// ("x\.\y\f.txt": 2): empty and "." parts make none.
int FolderDepth(const QString& Remainder) {
  QStringList Parts = Remainder.split(kNameSeparators);
  Parts.removeLast();
  return static_cast<int>(std::count_if(Parts.begin(), Parts.end(), [](const QString& Part) {
    return !Part.isEmpty() && Part != QLatin1String(".");
  }));
}

// A box folder whose path the extraction writes as it stands: no empty,
// "." or ".." part, and no "/" in one.
bool IsPlainFolder(const QString& BoxPath) {
  const QStringList Parts = BoxPath.split(QChar(kStoredSeparator));
  return std::none_of(Parts.begin(), Parts.end(), [](const QString& Part) {
    return Part.isEmpty() || Part == QLatin1String(".") || Part == QLatin1String("..") || Part.contains(u'/');
  });
}

// Where the extraction put what a dragged row stands for: the paths it
// wrote for a file; for a folder, the folder each file below it went into,
// cut back to the dragged folder's level (several where the box's folders
// differ in case only). A name the extraction refused ("a\..\..\x") has none.
QStringList WrittenPlaces(const QString& BoxPath, bool IsFolder, const QList<TWrittenFile>& Written) {
  QStringList Places;
  const QString Prefix = BoxPath + QChar(kStoredSeparator);
  for (const TWrittenFile& File : Written) {
    if (!IsFolder) {
      if (File.Name == BoxPath) Places << File.Path;
      continue;
    }
    // The box's folders take their files whatever the case of their letters.
    if (!File.Name.startsWith(Prefix, Qt::CaseInsensitive)) continue;
    QString Place = File.Path;
    for (int Level = FolderDepth(File.Name.mid(Prefix.size())); Level >= 0; --Level)
      Place.truncate(Place.lastIndexOf(QChar('/')));
    Places << Place;
  }
  Places.removeDuplicates();
  return Places;
}

}  // namespace

QStringList TDragOutData::formats() const { return {kUriList}; }

QVariant TDragOutData::retrieveData(const QString& MimeType, QMetaType /*Type*/) const {
  if (MimeType != kUriList) return {};
  // Later requests of the same drop get the same list; a failed extraction
  // is not tried again.
  if (!FAsked) {
    FAsked = true;
    for (const QUrl& Url : FExtract()) FUriList += Url.toEncoded() + "\r\n";
  }
  return FUriList.isEmpty() ? QVariant() : QVariant(FUriList);
}

TDragOut::TDragOut(app::TMain& Main, TExtractCommand& Extract) : QObject(&Main), FMain(Main), FExtract(Extract) {
  for (QAbstractItemView* View : FMain.Controls().lbView->Views()) View->viewport()->installEventFilter(this);
  connect(&FMain, &app::TMain::BoxClosed, this, [this] {
    ++FBoxGeneration;
    RemoveCopies();
  });
}

TDragOut::~TDragOut() { RemoveCopies(); }

bool TDragOut::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* Press = static_cast<QMouseEvent*>(Event);
      FDragStart = Press->position().toPoint();
      // A press beside the rows clears the selection: nothing to drag, and
      // the list's own band selection may follow.
      const auto* View = qobject_cast<QAbstractItemView*>(static_cast<QWidget*>(Watched)->parentWidget());
      FDragArmed = Press->buttons() == Qt::LeftButton &&
                   (Press->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == Qt::NoModifier &&
                   View != nullptr && View->indexAt(FDragStart).isValid();
      break;
    }
    case QEvent::MouseButtonRelease:
      FDragArmed = false;
      break;
    case QEvent::MouseMove: {
      if (!FDragArmed) break;
      const QPoint Moved = static_cast<QMouseEvent*>(Event)->position().toPoint() - FDragStart;
      if ((std::abs(Moved.x()) > kDragDistance || std::abs(Moved.y()) > kDragDistance) &&
          !FMain.SelectedEntries().IsEmpty()) {
        FDragArmed = false;
        StartDrag();
      }
      // The list does not see the moves of an armed press: they would
      // select the rows passed over, and a drag it never sees end would
      // leave it selecting.
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(Watched, Event);
}

std::unique_ptr<TDragOutData> TDragOut::DragData() {
  const app::TEntrySelection Selection = FMain.SelectedEntries();
  // The drop target may ask after the drag's loop has ended, and may never ask.
  return std::make_unique<TDragOutData>([Self = QPointer<TDragOut>(this), Generation = FBoxGeneration, Selection,
                                         Places = DraggedPlaces()]() -> QList<QUrl> {
    if (Self.isNull() || Self->FBoxGeneration != Generation) return {};
    return Self->ExtractForDrop(Selection, Places);
  });
}

void TDragOut::StartDrag() {
  auto* Drag = new QDrag(this);
  Drag->setMimeData(DragData().release());
  // Our own window must not take our own files as a drop to add.
  const bool AcceptedDrops = FMain.acceptDrops();
  FMain.setAcceptDrops(false);
  Drag->exec(Qt::CopyAction, Qt::CopyAction);
  FMain.setAcceptDrops(AcceptedDrops);
}

QList<TDragOut::TDraggedPlace> TDragOut::DraggedPlaces() const {
  QModelIndexList Rows = FMain.Controls().lbView->CurrentView()->selectionModel()->selectedIndexes();
  Rows.removeIf([](const QModelIndex& Index) { return Index.column() != 0; });
  std::sort(Rows.begin(), Rows.end());
  const app::TBoxModel& Model = FMain.BoxModel();
  QList<TDraggedPlace> Places;
  for (const QModelIndex& Row : std::as_const(Rows)) {
    if (const app::TFolderNode* Node = Model.FolderNodeAt(Row.row())) {
      Places.append({app::TFolderTree::PathBelowTop(*Node) + Node->Text(), true});
    } else {
      const TFileEntry& Entry = FMain.Archiver1.Files(Model.FileIndexAt(Row.row())).Entry;
      Places.append({QString::fromStdString(FMain.Archiver1.NameEncoding().ToNative(Entry.Name)), false});
    }
  }
  return Places;
}

QList<QUrl> TDragOut::ExtractForDrop(const app::TEntrySelection& Selection, const QList<TDraggedPlace>& Places) {
  // The target waits for its answer: errors are shown once it has it.
  const auto ReportLater = [this](const std::string& Message) {
    QTimer::singleShot(0, this, [Message] { TExtractCommand::ShowError(Message); });
  };
  if (FMain.Archiver1.IsBusy()) {
    QTimer::singleShot(0, this, [this] { (void)FMain.RefuseWhenBusy(); });
    return {};
  }
  // Each drag has its own folder: a target may still be copying the files
  // of an earlier drag of the same entries.
  QString Folder;
  try {
    std::string Pattern = PrivateTempFolder() + "drag-XXXXXX";
    if (::mkdtemp(Pattern.data()) == nullptr) throw std::runtime_error(Pattern + ": " + std::strerror(errno));
    Folder = QString::fromStdString(Pattern) + QChar('/');
  } catch (const std::exception& Error) {
    ReportLater(Error.what());
    return {};
  }
  FTempCleanupList << Folder;

  const TRestoreAction SavedAction = FMain.Archiver1.RestoreAction();
  const TOptions SavedOptions = FMain.Archiver1.Options();
  const std::string SavedPath = FMain.Archiver1.ExtractPath();
  FMain.Archiver1.SetRestoreAction(raOverwrite);
  FMain.Archiver1.SetOptions(TOptions(SavedOptions).Include(oRestorePath));
  FMain.Archiver1.SetExtractPath(Folder.toStdString());
  // The URLs name what was written, never a place spelled from a stored name.
  QList<TWrittenFile> Written;
  const TFileExtractedEvent SavedEvent = FMain.Archiver1.OnFileExtracted;
  FMain.Archiver1.OnFileExtracted = [&Written, this](TArchiverRoot&, const TFileEntry& Entry,
                                                     const std::string& WrittenFolder) {
    const QString Name = QString::fromStdString(FMain.Archiver1.NameEncoding().ToNative(Entry.Name));
    const QString FileName = Name.mid(Name.lastIndexOf(kNameSeparators) + 1);
    Written.append({Name, QDir(QString::fromStdString(WrittenFolder)).filePath(FileName)});
  };
  const bool Extracted = FExtract.ExtractEntries(Selection, ReportLater);
  FMain.Archiver1.OnFileExtracted = SavedEvent;
  FMain.Archiver1.SetRestoreAction(SavedAction);
  FMain.Archiver1.SetOptions(SavedOptions);
  FMain.Archiver1.SetExtractPath(SavedPath);

  if (Extracted) {
    QList<QUrl> Urls;
    for (const TDraggedPlace& Dragged : Places) {
      QStringList Paths = WrittenPlaces(Dragged.BoxPath, Dragged.IsFolder, Written);
      // A folder without files is still there for the target to copy.
      if (Paths.isEmpty() && Dragged.IsFolder && IsPlainFolder(Dragged.BoxPath)) {
        Paths << Folder + QString(Dragged.BoxPath).replace(QChar(kStoredSeparator), QChar('/'));
        (void)QDir().mkpath(Paths.first());
      }
      for (const QString& Path : std::as_const(Paths)) Urls << QUrl::fromLocalFile(Path);
    }
    return Urls;
  }
  // Nothing of a failed extraction reaches the target, nor stays behind.
  QDir(Folder).removeRecursively();
  FTempCleanupList.removeAll(Folder);
  return {};
}

void TDragOut::RemoveCopies() {
  for (const QString& Folder : std::as_const(FTempCleanupList)) QDir(Folder).removeRecursively();
  FTempCleanupList.clear();
}

}  // namespace zindora::ops
