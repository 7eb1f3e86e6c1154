#include "extract/drag_out.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/stored_path.h"
#include "support/temp_files.h"

namespace zindora::desktop {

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
  return static_cast<int>(std::count_if(
      Parts.begin(), Parts.end(), [](const QString& Part) { return !Part.isEmpty() && Part != QLatin1String("."); }));
}

// A path of the box that the extraction writes as it stands: no empty,
// "." or ".." part, and no "/" in one.
bool IsPlainPath(const QString& BoxPath) {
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

// Where the extraction into Folder writes a plain path of the box.
QString PlaceIn(const QString& Folder, const QString& BoxPath) {
  return Folder + QString(BoxPath).replace(QChar(kStoredSeparator), QChar('/'));
}

// A URL list as the targets read it. An empty one still holds a line break:
// a target may take a list without one for a refusal (pcmanfm crashed).
QByteArray UriList(const QList<QUrl>& Urls) {
  QByteArray List;
  for (const QUrl& Url : Urls) List += Url.toEncoded() + "\r\n";
  return List.isEmpty() ? QByteArrayLiteral("\r\n") : List;
}

// A name for a drag's folder below the private temporary folder, made only
// when the drop comes. Each drag has its own: a target may still be copying
// the files of an earlier drag of the same entries.
QString NewDragFolder() {
  QString Name = QString::fromStdString(PrivateTempFolder()) + QStringLiteral("drag-");
  static const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  for (int I = 0; I < 8; ++I) Name += kLetters.at(QRandomGenerator::global()->bounded(kLetters.size()));
  return Name + QChar('/');
}

// Watches one drag's loop for the release of the button. Installed on the
// application once the loop runs, it sees the release before the drag does:
// over a target that takes the copy, Drop writes the files before the target
// hears of the drop; when Drop fails, the drag is cancelled and the target
// hears of nothing. Over a place that takes nothing, nothing is written.
class TDropWatch : public QObject {
 public:
  TDropWatch(const QDrag& Drag, std::function<bool()> Drop) : FDrop(std::move(Drop)) {
    connect(&Drag, &QDrag::actionChanged, this, [this](Qt::DropAction Action) { FAction = Action; });
    QTimer::singleShot(0, this, [this] { QCoreApplication::instance()->installEventFilter(this); });
  }
  ~TDropWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  TDropWatch(const TDropWatch&) = delete;
  TDropWatch& operator=(const TDropWatch&) = delete;

 protected:
  bool eventFilter(QObject* /*Watched*/, QEvent* Event) override {
    if (Event->type() != QEvent::MouseButtonRelease || FReleased) return false;
    FReleased = true;
    if (FAction == Qt::IgnoreAction || FDrop()) return false;
    QDrag::cancel();
    return true;
  }

 private:
  std::function<bool()> FDrop;
  Qt::DropAction FAction = Qt::IgnoreAction;
  bool FReleased = false;
};

}  // namespace

TDragOutData::TDragOutData(const QList<QUrl>& Planned, TExtraction Extract)
    : FExtract(std::move(Extract)), FUriList(UriList(Planned)) {}

QStringList TDragOutData::formats() const { return {kUriList}; }

bool TDragOutData::Drop() {
  if (!FDropped) {
    FDropped = true;
    const std::optional<QList<QUrl>> Written = FExtract ? FExtract() : std::nullopt;
    FExtract = nullptr;
    FWritten = Written.has_value();
    FUriList = UriList(Written.value_or(QList<QUrl>()));
  }
  return FWritten;
}

// Answers what the list holds now: never extracts, as requests come while
// the pointer moves too.
QVariant TDragOutData::retrieveData(const QString& MimeType, QMetaType /*Type*/) const {
  if (MimeType != kUriList) return {};
  return FUriList;
}

TDragOut::TDragOut(TBoxSession& Session, TMain& Main, TExtractCommand& Extract)
    : QObject(&Main), FSession(Session), FMain(Main), FExtract(Extract) {
  for (QAbstractItemView* View : FMain.BoxList().Views()) View->viewport()->installEventFilter(this);
  connect(&FMain, &TMain::BoxClosed, this, [this] {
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

std::unique_ptr<TDragOutData> TDragOut::DragData(const std::optional<std::string>& Key) {
  const TEntrySelection Selection = FMain.SelectedEntries();
  const QList<TDraggedPlace> Places = DraggedPlaces();
  QString Folder;
  try {
    Folder = NewDragFolder();
  } catch (const std::exception& Error) {
    QTimer::singleShot(0, this, [Message = std::string(Error.what())] { TExtractCommand::ShowError(Message); });
    return std::make_unique<TDragOutData>(QList<QUrl>(), nullptr);
  }
  // Where the rows will be; names the extraction would not write as they
  // stand are left out.
  QList<QUrl> Planned;
  for (const TDraggedPlace& Dragged : Places)
    if (IsPlainPath(Dragged.BoxPath)) Planned << QUrl::fromLocalFile(PlaceIn(Folder, Dragged.BoxPath));
  // The drop may come after the box has closed, or never.
  return std::make_unique<TDragOutData>(Planned,
                                        [Self = QPointer<TDragOut>(this), Generation = FBoxGeneration, Folder,
                                         Selection, Places, Key]() -> std::optional<QList<QUrl>> {
                                          if (Self.isNull() || Self->FBoxGeneration != Generation) return std::nullopt;
                                          return Self->ExtractForDrop(Folder, Selection, Places, Key);
                                        });
}

void TDragOut::StartDrag() {
  std::optional<std::string> Key;
  if (NeedsKey(FMain.SelectedEntries())) {
    Key = AskKey();
    if (!Key) return;
  }
  auto* Drag = new QDrag(this);
  std::unique_ptr<TDragOutData> Owned = DragData(Key);
  const QPointer<TDragOutData> Data = Owned.get();
  Drag->setMimeData(Owned.release());
  // Our own windows must not take our own files as a drop to add.
  QList<QPointer<QWidget>> Targets;
  for (QWidget* Window : QApplication::topLevelWidgets()) {
    if (!Window->acceptDrops()) continue;
    Targets << Window;
    Window->setAcceptDrops(false);
  }
  {
    const TDropWatch Watch(*Drag, [Data] { return !Data.isNull() && Data->Drop(); });
    Drag->exec(Qt::CopyAction, Qt::CopyAction);
  }
  for (const QPointer<QWidget>& Window : std::as_const(Targets))
    if (!Window.isNull()) Window->setAcceptDrops(true);
  // Qt keeps the data a while for a target that asks late; without a drop
  // there is nothing to give it, and the key goes now.
  if (!Data.isNull() && !Data->Dropped()) Data->Forget();
}

bool TDragOut::NeedsKey(const TEntrySelection& Selection) const {
  TArchiver& Box = FSession.Archiver1;
  // The key of an encrypted box is held while the box is open.
  if (Box.Header().ArchiveFlags.Contains(afCrypted)) return false;
  for (std::int32_t Index = 0; Index < Box.FileCount(); ++Index)
    if (Box.Files(Index).Entry.Flags.Contains(efEncrypted) && Selection.Contains(Index)) return true;
  return false;
}

std::optional<std::string> TDragOut::AskKey() const {
  if (!FSession.Archiver1.OnRequestCryptKey) return std::nullopt;
  std::string Key;
  try {
    FSession.Archiver1.OnRequestCryptKey(FSession.Archiver1, Key);
  } catch (const EAbort&) {
    // Cancelled: no drag.
    return std::nullopt;
  }
  return Key;
}

QList<TDragOut::TDraggedPlace> TDragOut::DraggedPlaces() const {
  QModelIndexList Rows = FMain.BoxList().CurrentView()->selectionModel()->selectedIndexes();
  Rows.removeIf([](const QModelIndex& Index) { return Index.column() != 0; });
  std::sort(Rows.begin(), Rows.end());
  const TBoxModel& Model = FMain.BoxModel();
  QList<TDraggedPlace> Places;
  for (const QModelIndex& Row : std::as_const(Rows)) {
    if (const TFolderNode* Node = Model.FolderNodeAt(Row.row())) {
      Places.append({TFolderTree::PathBelowTop(*Node) + Node->Text(), true});
    } else {
      const TFileEntry& Entry = FSession.Archiver1.Files(Model.FileIndexAt(Row.row())).Entry;
      Places.append({QString::fromStdString(FSession.Archiver1.NameEncoding().ToNative(Entry.Name)), false});
    }
  }
  return Places;
}

std::optional<QList<QUrl>> TDragOut::ExtractForDrop(const QString& Folder, const TEntrySelection& Selection,
                                                    const QList<TDraggedPlace>& Places,
                                                    const std::optional<std::string>& Key) {
  // The drag is still under way: errors are shown once it has ended.
  const auto ReportLater = [this](const std::string& Message) {
    QTimer::singleShot(0, this, [Message] { TExtractCommand::ShowError(Message); });
  };
  if (FSession.Archiver1.IsBusy()) {
    QTimer::singleShot(0, this, [this] { (void)FMain.RefuseWhenBusy(); });
    return std::nullopt;
  }
  if (::mkdir(Folder.toStdString().c_str(), 0700) != 0) {
    ReportLater(Folder.toStdString() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  FTempCleanupList << Folder;

  TArchiver& Box = FSession.Archiver1;
  std::string FirstError;
  QList<TWrittenFile> Written;
  bool Extracted = false;
  {
    const TComponentSettingsScope Settings(Box);
    Box.SetRestoreAction(raOverwrite);
    Box.SetOptions(TOptions(Box.Options()).Include(oRestorePath));
    Box.SetExtractPath(Folder.toStdString());
    // The URLs name what was written, never a place spelled from a stored name.
    Box.OnFileExtracted = [&Written, &Box](TArchiverRoot&, const TFileEntry& Entry, const std::string& WrittenFolder) {
      const QString Name = QString::fromStdString(Box.NameEncoding().ToNative(Entry.Name));
      const QString FileName = Name.mid(Name.lastIndexOf(kNameSeparators) + 1);
      Written.append({Name, QDir(QString::fromStdString(WrittenFolder)).filePath(FileName)});
    };
    // No dialog can work while the drag runs: the key was asked before it,
    // and an error that would ask whether to go on ends the extraction and is
    // shown afterwards.
    Box.OnRequestCryptKey = [&Key](TArchiverRoot&, std::string& Answer) {
      if (!Key) throw EAbort();
      Answer = *Key;
    };
    if (Box.ErrorAction() == eaAsk) {
      Box.OnError = [&FirstError, &Box](TArchiverRoot&, const std::exception& Error, const TFileEntry& Entry,
                                        TErrorAction& Action) {
        if (Action != eaAsk) return;
        if (FirstError.empty()) FirstError = Box.NameEncoding().ToNative(Entry.Name) + ": " + Error.what();
        Action = eaAbort;
      };
    }
    Extracted = FExtract.ExtractEntries(Selection, ReportLater);
  }
  if (!FirstError.empty()) ReportLater(FirstError);

  if (Extracted) {
    QList<QUrl> Urls;
    for (const TDraggedPlace& Dragged : Places) {
      QStringList Paths = WrittenPlaces(Dragged.BoxPath, Dragged.IsFolder, Written);
      // A folder without files is still there for the target to copy.
      if (Paths.isEmpty() && Dragged.IsFolder && IsPlainPath(Dragged.BoxPath)) {
        Paths << PlaceIn(Folder, Dragged.BoxPath);
        (void)QDir().mkpath(Paths.first());
      }
      for (const QString& Path : std::as_const(Paths)) Urls << QUrl::fromLocalFile(Path);
    }
    return Urls;
  }
  // Nothing of a failed extraction reaches the target, nor stays behind.
  QDir(Folder).removeRecursively();
  FTempCleanupList.removeAll(Folder);
  return std::nullopt;
}

void TDragOut::RemoveCopies() {
  for (const QString& Folder : std::as_const(FTempCleanupList)) QDir(Folder).removeRecursively();
  FTempCleanupList.clear();
}

}  // namespace zindora::desktop
