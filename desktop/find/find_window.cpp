#include "find/find_window.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

#include "find/wildcard.h"
#include "support/name_encoding.h"
#include "translation/text_lookup.h"
#include "ui_find_window.h"

namespace zindora::desktop {

namespace {

// The texts of the box's lines ("压缩箱：docs\a.txt") and of the refused drag.
constexpr int kBoxLinePrefix = 3160;
constexpr int kSorry = 3161;
constexpr int kNoDragFromTheBox = 3162;
// A drive line keeps its path as the file system spells it, so a name that
// is no valid UTF-8 is still dragged as itself.
constexpr int kDrivePathRole = Qt::UserRole;
constexpr int kDragDistance = 10;

// The URL of a local path given as bytes, each byte kept.
QUrl LocalFileUrl(const QByteArray& Path) {
  return QUrl::fromEncoded("file://" + Path.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace

bool StartsResultDrag(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers, QPoint Down, QPoint Now) {
  const bool OneButton = Buttons == Qt::LeftButton || Buttons == Qt::RightButton;
  const bool FarEnough = std::abs(Now.x() - Down.x()) >= kDragDistance || std::abs(Now.y() - Down.y()) >= kDragDistance;
  return OneButton && Modifiers == Qt::NoModifier && FarEnough;
}

TFrmFind::TFrmFind(TBoxSession& Session, TMain& Main)
    : QDialog(&Main, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FUi(std::make_unique<Ui::TFrmFind>()),
      FSession(Session),
      FMain(Main) {
  FUi->setupUi(this);
  setFixedSize(sizeHint().expandedTo(size()));
  connect(FUi->BtnFind, &QPushButton::clicked, this, &TFrmFind::BtnFindClick);
  connect(FUi->Button2, &QPushButton::clicked, this, &TFrmFind::Button2Click);
  FUi->LBFind->viewport()->installEventFilter(this);
  FileCol.OnFileFound = [this](const std::string& Path, bool& Continue) { FileColFileFound(Path, Continue); };
  // The window and the main window keep answering while the drive is walked.
  FileCol.OnFolder = [this](bool& Continue) {
    QCoreApplication::processEvents();
    Continue = !FStopRequested;
  };
}

TFrmFind::~TFrmFind() = default;

TFindScope TFrmFind::Scope() const {
  if (FUi->RG1Box->isChecked()) return TFindScope::BoxOnly;
  if (FUi->RG1Drive->isChecked()) return TFindScope::DriveOnly;
  return TFindScope::AllFiles;
}

void TFrmFind::BtnFindClick() {
  // The walk handles input at each folder, so a second find can arrive from
  // inside the first one: it is ignored, and the button shows it.
  if (FSearching) return;
  FUi->LBFind->clear();
  const QString Pattern = FUi->EdtFile->text();
  if (Pattern.isEmpty()) return;
  const TFindScope Where = Scope();
  if (Where != TFindScope::BoxOnly) {
    FSearching = true;
    FStopRequested = false;
    FUi->BtnFind->setEnabled(false);
    const bool Finished = SearchDrive(Pattern);
    FUi->BtnFind->setEnabled(true);
    FSearching = false;
    if (!Finished) return;
  }
  if (Where != TFindScope::DriveOnly) SearchBox(Pattern);
}

void TFrmFind::Button2Click() { close(); }

bool TFrmFind::SearchDrive(const QString& Pattern) {
  FileCol.InitialDirectory = QFile::encodeName(FSession.ExeDir).toStdString();
  FileCol.FileMask = QFile::encodeName(Pattern).toStdString();
  return FileCol.Execute();
}

void TFrmFind::FileColFileFound(const std::string& Path, bool& Continue) {
  const QByteArray Bytes = QByteArray::fromStdString(Path);
  auto* Line = new QListWidgetItem(QFile::decodeName(Bytes), FUi->LBFind);
  Line->setData(kDrivePathRole, Bytes);
  Continue = true;
}

void TFrmFind::SearchBox(const QString& Pattern) {
  TArchiver& Archiver = FSession.Archiver1;
  // OpenBox tells the user itself why the box cannot be opened.
  if (Archiver.FileName().empty() && !FMain.OpenBox()) return;
  const TNameEncoding& Encoding = Archiver.NameEncoding();
  std::string StoredPattern;
  try {
    StoredPattern = Encoding.ToStored(Pattern.toStdString());
  } catch (const ENameConversionError&) {
    return;  // no stored name can hold a character the code page lacks
  }
  for (std::int32_t Index = 0; Index < Archiver.FileCount(); ++Index) {
    const TFileEntry& Entry = Archiver.Files(Index).Entry;
    const std::string& Name = Entry.Name;
    if (!Entry.Flags.Contains(efEmptyFolder) && MatchWildcard(StoredPattern, Name))
      FUi->LBFind->addItem(TextById(kBoxLinePrefix) + QString::fromStdString(Encoding.ToNative(Name)));
  }
}

std::unique_ptr<QMimeData> TFrmFind::DragData() {
  QList<QListWidgetItem*> Selected = FUi->LBFind->selectedItems();
  const QListWidget& List = *FUi->LBFind;
  std::sort(Selected.begin(), Selected.end(),
            [&List](QListWidgetItem* Left, QListWidgetItem* Right) { return List.row(Left) < List.row(Right); });
  QList<QUrl> Urls;
  for (const QListWidgetItem* Line : Selected) {
    const QVariant Path = Line->data(kDrivePathRole);
    if (Path.isValid())
      Urls << LocalFileUrl(Path.toByteArray());
    else
      QMessageBox::warning(this, TextById(kSorry), TextById(kNoDragFromTheBox));
  }
  auto Data = std::make_unique<QMimeData>();
  Data->setUrls(Urls);
  return Data;
}

bool TFrmFind::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != FUi->LBFind->viewport()) return QDialog::eventFilter(Watched, Event);
  if (Event->type() == QEvent::MouseButtonPress) LBFindMouseDown(static_cast<const QMouseEvent&>(*Event));
  // A move with a button held is a drag of the results, never a selection
  // stretched by the list itself.
  if (Event->type() == QEvent::MouseMove) {
    const auto& Move = static_cast<const QMouseEvent&>(*Event);
    if (Move.buttons() == Qt::NoButton) return false;
    LBFindMouseMove(Move);
    return true;
  }
  return false;
}

void TFrmFind::LBFindMouseDown(const QMouseEvent& Event) { FMouseDownPoint = Event.position().toPoint(); }

void TFrmFind::LBFindMouseMove(const QMouseEvent& Event) {
  if (!StartsResultDrag(Event.buttons(), Event.modifiers(), FMouseDownPoint, Event.position().toPoint()) ||
      FUi->LBFind->selectedItems().isEmpty())
    return;
  std::unique_ptr<QMimeData> Data = DragData();
  // Qt deletes the drag once it is over.
  auto* Drag = new QDrag(FUi->LBFind);
  Drag->setMimeData(Data.release());
  Drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void TFrmFind::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (const QScreen* Screen = QGuiApplication::primaryScreen()) move(Screen->geometry().center() - rect().center());
}

}  // namespace zindora::desktop
