#include "main_window/main_window.h"
#include "lists/icons.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

#include "engine/language.h"
#include "lists/drive_commands.h"
#include "lists/drive_view.h"
#include "lists/list_places.h"
#include "lists/path_box_input.h"
#include "main_window/archive_commands.h"
#include "main_window/operation_feedback.h"
#include "main_window/status_panel.h"
#include "main_window/taskbar.h"
#include "session/box_rescue.h"
#include "session/qt_dialogs.h"
#include "support/dialogs.h"
#include "translation/item_lists.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"
#include "ui_main_window.h"
#include "window_placement.h"

namespace zindora::desktop {

namespace {

constexpr int kStatusPanels = 3;
constexpr int kVisibleListLines = 8;
constexpr int kCommandLineDelayMs = 300;
constexpr int kPathHistoryLimit = 10;
// Room a details cell leaves around its text.
constexpr int kCellPadding = 8;
// The computer's top level in the drive view: the table's name, or the
// Chinese one (typed, or kept in the path history of a run in Chinese).
constexpr int kComputerText = 3025;
constexpr char16_t kChineseComputer[] = u"我的电脑";

QString ComputerPath() {
  const QString Name = TextById(kComputerText);
  return (Name.isEmpty() ? QString::fromUtf16(kChineseComputer) : Name) + u'\\';
}

bool IsComputerPath(const QString& Text) {
  return Text == ComputerPath() || Text == QString::fromUtf16(kChineseComputer) + u'\\';
}

// A folder of the drive as typed or stored in an older history ("/x/y\\").
QString DriveFolderOf(const QString& Path) {
  QString Folder = Path;
  while (Folder.size() > 1 && Folder.endsWith(u'\\')) Folder.chop(1);
  return QDir::cleanPath(Folder);
}

// A location as the path combo shows it: a drive folder as the system
// writes it, ending in "/"; a path in the box (or another archive) and the
// computer level ending in "\\". So one folder is one history entry.
QString LocationText(const QString& Path) {
  if (Path.startsWith(u'/')) {
    const QString Folder = DriveFolderOf(Path);
    return Folder.endsWith(u'/') ? Folder : Folder + u'/';
  }
  return Path.endsWith(u'\\') ? Path : Path + u'\\';
}

}  // namespace

TMain::TMain(TBoxSession& Session, QWidget* Parent)
    : QMainWindow(Parent), FSession(Session), FUi(std::make_unique<Ui::TMain>()) {
  FUi->setupUi(this);
  SavedTitle = QCoreApplication::applicationName();
  SavedCaption = windowTitle();
  QFont Font = font();
  Font.setPixelSize(12);
  setFont(Font);

  FUi->BtnInDiz->setDefaultAction(FUi->ACSelf);
  FUi->BtnAdd->setDefaultAction(FUi->ACAdd);
  FUi->BtnExtract->setDefaultAction(FUi->ACExt);
  FUi->BtnFind->setDefaultAction(FUi->ACFind);
  FUi->ACSelf->setIcon(BoxIcon());
  FUi->ACAdd->setIcon(ThemeIcon("list-add", QStyle::SP_FileDialogNewFolder));
  FUi->ACExt->setIcon(ThemeIcon("document-save", QStyle::SP_DialogSaveButton));
  FUi->ACFind->setIcon(ThemeIcon("edit-find", QStyle::SP_FileDialogContentsView));
  FUi->BtnView->setIcon(ThemeIcon("view-list-icons", QStyle::SP_FileDialogListView));
  FUi->PanelProgress->hide();
  FUi->ProgressBar1->hide();
  FUi->FileArea->setCurrentWidget(FUi->lbView);
  // The note wraps rather than widen the window, in any language.
  FUi->LabelNote->setWordWrap(true);
  // However small the window is made, a few rows of the list stay in sight.
  FUi->FileArea->setMinimumHeight(kVisibleListLines * fontMetrics().lineSpacing());

  BuildStatusBar();
  BuildViewStyleMenu();
  BuildDriveView();
  BuildBoxView();
  FArchiveCommands = new TArchiveCommands(FSession, *this);
  BuildListCommands();
  AttachArchiveEvents();
  FFeedback = new TOperationFeedback(FSession, *this);
  connect(FUi->ACSelf, &QAction::triggered, this, &TMain::ToggleBox);
  connect(FUi->Refresh1, &QAction::triggered, this, [this] {
    if (!RefuseWhenBusy()) RefreshView();
  });
  connect(FUi->BtnUp, &QToolButton::clicked, this, &TMain::UpOneLevel);
  // Backspace goes up as in a file manager; the path combo keeps it for its text.
  for (const QKeySequence& Key : {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)})
    connect(new QShortcut(Key, this), &QShortcut::activated, this, &TMain::UpOneLevel);
  connect(FUi->Exit1, &QAction::triggered, this, &QWidget::close);

  // The history ends with one blank entry; the rest is VisitPath's.
  FUi->CBPath->addItem(QStringLiteral("  "));
  for (QWidget* Control : findChildren<QWidget*>()) Control->setToolTipDuration(kHintPauseMs);
  LoadSettings();
  VisitPath(FSession.ExeDir);

  Timer1.setSingleShot(true);
  Timer1.setInterval(kCommandLineDelayMs);
  connect(&Timer1, &QTimer::timeout, this, [this] { OpenCommandLineArchive(QCoreApplication::arguments()); });
  Timer1.start();
}

// The box list outlives this class's members (it is a child object, deleted
// by QWidget after FSession.Archiver1 is gone): close the box while its handlers can
// still empty the list.
TMain::~TMain() {
  try {
    FSession.Archiver1.Close();
  } catch (const std::exception&) {
    // The component releases the file on its own destruction.
  }
}

// The first panel (hints, the selection) takes what the box totals and the
// free space leave: those two are short and always shown whole. No panel
// widens the window; a text too long for its panel is cut and shown whole
// in its tooltip.
void TMain::BuildStatusBar() {
  for (int Index = 0; Index < kStatusPanels; ++Index) {
    auto* Panel = new TStatusPanel(FUi->StatusBar1);
    Panel->setObjectName(QStringLiteral("StatusPanel%1").arg(Index));
    // The first panel asks for nothing, so the others keep their width.
    if (Index == 0) Panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    FUi->StatusBar1->addWidget(Panel, Index == 0 ? 1 : 0);
  }
}

QLabel* TMain::StatusPanel(int Index) const {
  return FUi->StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(Index));
}

QAction* TMain::Action(TCommand Command) const {
  switch (Command) {
    case TCommand::NewArchive:
      return FUi->New1;
    case TCommand::OpenArchive:
      return FUi->Open1;
    case TCommand::OpenSegment:
      return FUi->Opensegment1;
    case TCommand::CloseArchive:
      return FUi->Close1;
    case TCommand::Add:
      return FUi->ACAdd;
    case TCommand::Extract:
      return FUi->ACExt;
    case TCommand::Delete:
      return FUi->Delete1;
    case TCommand::Find:
      return FUi->ACFind;
    case TCommand::Information:
      return FUi->Information1;
    case TCommand::MakeSelfExtractor:
      return FUi->MakeEXEfile1;
    case TCommand::Help:
      return FUi->Help2;
    case TCommand::About:
      return FUi->About1;
  }
  return nullptr;
}

TStyledView& TMain::BoxList() const { return *FUi->lbView; }

TMain::TProgressArea TMain::ProgressArea() const { return {FUi->PanelProgress, FUi->ProgressBar1, FUi->btnAbort}; }

QAction* TMain::StyleAction(TViewStyle Style) const {
  QAction* const StyleActions[] = {FUi->LargeIcons1, FUi->SmallIcons1, FUi->List1, FUi->Details1};
  return StyleActions[static_cast<int>(Style) - 1];
}

void TMain::BuildViewStyleMenu() {
  auto* Styles = new QActionGroup(this);
  auto* StyleMenu = new QMenu(FUi->BtnView);
  for (const TViewStyle Style :
       {TViewStyle::LargeIcons, TViewStyle::SmallIcons, TViewStyle::List, TViewStyle::Details}) {
    QAction* Action = StyleAction(Style);
    Styles->addAction(Action);
    StyleMenu->addAction(Action);
    connect(Action, &QAction::triggered, this, [this, Style] { SetViewStyle(Style); });
  }
  FUi->LargeIcons1->setChecked(true);
  FUi->BtnView->setMenu(StyleMenu);
}

void TMain::BuildDriveView() {
  FDrive = new TDriveView(
      *FUi->DirView1, [this] { return RefuseWhenBusy(); }, this);
  FDrive->SetFolder(FSession.ExeDir);
  FDriveCommands = new TDriveCommands(*FDrive);
  connect(FDrive, &TDriveView::LocationEntered, this, &TMain::VisitPath);
  auto* PathInput = new TPathBoxInput(*FUi->CBPath);
  connect(PathInput, &TPathBoxInput::LocationRequested, this, &TMain::GoToTypedPath);
}

void TMain::BuildBoxView() {
  FUi->ACSelf->setCheckable(true);
  FBoxModel = new TBoxModel(FSession.Archiver1, this);
  FBoxModel->AttachListingEvents();
  // Paths in the box start with its name for the user; another archive's
  // with its file's name.
  FBoxModel->SetRootNaming([this](const QString& ArchiveFile) {
    const bool IsBox = QFileInfo(ArchiveFile) == QFileInfo(FSession.BoxFileName());
    return IsBox ? BoxPathRoot() : QFileInfo(ArchiveFile).fileName();
  });
  FUi->lbView->SetModel(FBoxModel);
  QTreeView* Details = FUi->lbView->DetailsView();
  for (int Column = 0; Column < bcCount; ++Column)
    if (const int Width = TBoxModel::DefaultColumnWidth(Column); Width > 0) Details->setColumnWidth(Column, Width);
  // Dates and sizes up to terabytes in the font the desktop gives must not
  // be cut off.
  const std::pair<int, QString> Widest[] = {{bcTime, QStringLiteral("0000/00/00 00:00:00")},
                                            {bcSize, QStringLiteral("0,000,000,000,000")},
                                            {bcPacked, QStringLiteral("0,000,000,000,000")}};
  for (const auto& [Column, Text] : Widest)
    Details->setColumnWidth(Column, std::max(Details->columnWidth(Column),
                                             Details->fontMetrics().horizontalAdvance(Text) + 2 * kCellPadding));
  Details->header()->setSectionsClickable(true);
  connect(Details->header(), &QHeaderView::sectionClicked, FBoxModel, &TBoxModel::SortByKey);
  // The captions follow the text table, which may change between fills.
  connect(FBoxModel, &QAbstractItemModel::modelReset, FBoxModel, &TBoxModel::RetranslateHeaders);
  for (QAbstractItemView* View : FUi->lbView->Views()) {
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(View, &QAbstractItemView::activated, this, [this](const QModelIndex& Index) { ActivateRow(Index.row()); });
  }
}

void TMain::AttachArchiveEvents() {
  FSession.Archiver1.OnAfterOpen = [this](TArchiverRoot&) {
    FUi->Information1->setEnabled(true);
    FUi->Close1->setEnabled(true);
  };
  FSession.Archiver1.OnBeforeClose = [this](TArchiverRoot&) { FFeedback->SetStatusText(TextById(kClosingText)); };
  FSession.Archiver1.OnAfterClose = [this](TArchiverRoot& Sender) {
    // The component's file list is gone: no row may point into it.
    FBoxModel->ClearFileList();
    FPlaces.Forget();
    FUi->Information1->setEnabled(false);
    FUi->Close1->setEnabled(false);
    setWindowTitle(SavedCaption);
    QCoreApplication::setApplicationName(SavedTitle);
    FFeedback->SetStatusText(TextById(kNoArchiveText));
    // An empty name tells that no archive is open. Assigning it while the
    // close is still running would close again: do it when the loop turns.
    QTimer::singleShot(0, this, [&Sender] {
      if (!Sender.Active()) Sender.SetFileName({});
    });
    emit BoxClosed();
  };
  FUi->Information1->setEnabled(false);
  FUi->Close1->setEnabled(false);
}

bool TMain::OpenBox() {
  const QString BoxName = FSession.BoxFileName();
  bool Opened = false;
  if (!RefuseWhenBusy()) {
    Opened = true;
    TOptions Options = FSession.Archiver1.Options();
    Options.Include(oOpenSingleSegment);
    FSession.Archiver1.SetOptions(Options);
    FSession.Archiver1.SetMaxSegmentSize(0);
    ResumeInterruptedRescue(this, BoxName);
    if (!FSession.OpenArchiveFile(BoxName)) {
      QMessageBox::warning(this, NoteCaption(), TextById(kBoxUnreadableText));
      // A box that only its contents keep shut may be rescued; one that
      // another program holds, or on a write-protected drive, is left alone.
      Opened = IsReplaceableBox(BoxName) && OfferBoxRescue(this, BoxName) && FSession.OpenArchiveFile(BoxName);
      if (!Opened) QCoreApplication::quit();
    }
    // The box must stay writable: clear the read-only state only, keeping
    // the name and every other permission.
    QFile Box(BoxName);
    if (Box.exists()) Box.setPermissions(Box.permissions() | QFileDevice::WriteOwner);
    if (Opened) ShowArchiveList(FLastFolderId);
  }
  RefreshView();
  return Opened;
}

void TMain::ShowArchiveList(std::int32_t FolderId) {
  FBoxModel->MergeArrivedRows();
  TFolderNode* Folder = FBoxModel->Tree().NodeById(FolderId);
  ListAndShow(Folder != nullptr ? Folder : FBoxModel->Tree().Root());
  RefreshView();
  FUi->DirView1->hide();
  FUi->FileArea->setCurrentWidget(FUi->lbView);
  FUi->lbView->show();
  // Also while the window is hidden: the list has the keyboard when it shows.
  FUi->lbView->setFocus();
  SetBoxButton(true);
}

void TMain::LeaveBox() {
  if (RefuseWhenBusy()) return;
  FUi->FileArea->setCurrentWidget(FUi->DirView1);
  FUi->DirView1->show();
  FUi->lbView->hide();
  FUi->DirView1->setFocus();
  if (const TFolderNode* Selected = FBoxModel->Tree().Selected()) FLastFolderId = Selected->FolderId();
  FSession.CloseArchive();
  SetBoxButton(false);
  VisitPath(DriveFolder());
}

void TMain::ToggleBox() {
  if (!FInBox) {
    if (!OpenBox()) SetBoxButton(false);
  } else {
    LeaveBox();
    SetBoxButton(FInBox);
  }
}

void TMain::SetBoxButton(bool Pressed) {
  FInBox = Pressed;
  FUi->ACSelf->setChecked(Pressed);
}

void TMain::ListAndShow(TFolderNode* Node) {
  if (Node == nullptr) return;
  FBoxModel->Tree().Select(Node);
  ListBoxFolder(Node->FolderId());
  ShowBoxPath();
}

void TMain::ShowBoxPath() {
  if (const TFolderNode* Selected = FBoxModel->Tree().Selected()) VisitPath(TFolderTree::BoxPathText(*Selected));
}

void TMain::RefreshView() {
  if (!FInBox) {
    FDrive->Refresh();
    return;
  }
  FBoxModel->SetForceRelist(true);
  ListBoxFolder(FBoxModel->ListedFolderId());
  FBoxModel->SetForceRelist(false);
}

void TMain::ListBoxFolder(std::int32_t FolderId) {
  QAbstractItemView* List = FUi->lbView->CurrentView();
  FPlaces.Leave(FBoxModel->ListedFolderId(), *List);
  FFeedback->RunListing(
      [this, FolderId](const TBoxModel::TListingProgress& Progress) { FBoxModel->ListFolder(FolderId, Progress); });
  FPlaces.Return(FolderId, *List);
}

void TMain::UpOneLevel() {
  if (RefuseWhenBusy()) return;
  if (!FInBox) {
    const QString Left = DriveFolder();
    FDrive->GoUp();
    FDrive->MakeCurrent(Left);
    const QString Folder = DriveFolder();
    VisitPath(Folder.isEmpty() ? ComputerPath() : Folder);
    return;
  }
  const TFolderNode* Selected = FBoxModel->Tree().Selected();
  if (Selected == nullptr || Selected->Parent() == nullptr) {
    LeaveBox();
    return;
  }
  ListAndShow(Selected->Parent());
  // The keyboard goes on from the folder just left.
  for (int Row = 0; Row < FBoxModel->rowCount(); ++Row)
    if (FBoxModel->FolderNodeAt(Row) == Selected) {
      QAbstractItemView* List = FUi->lbView->CurrentView();
      List->setCurrentIndex(FBoxModel->index(Row, 0));
      List->scrollTo(List->currentIndex());
      break;
    }
}

QString TMain::DriveFolder() const { return FDrive->Folder(); }

bool TMain::SetDriveFolder(const QString& Folder) { return FDrive->SetFolder(Folder); }

void TMain::GoToTypedPath(const QString& Text) {
  const QString Trimmed = Text.trimmed();
  if (Trimmed.isEmpty() || RefuseWhenBusy()) return;
  if (IsBoxPath(Text)) {
    if (OpenBox()) ShowFolderPath(Text);
    return;
  }
  // A path in another archive on show, as its own paths read.
  if (const TFolderNode* Root = FBoxModel->Tree().Root();
      FInBox && Root != nullptr && Trimmed.startsWith(Root->Text() + u'\\')) {
    ShowFolderPath(Trimmed);
    return;
  }
  const bool ToComputer = IsComputerPath(Trimmed);
  const QString Folder = DriveFolderOf(Trimmed);
  // A mistyped folder leaves everything as it was, the box open included.
  if (!ToComputer && !QFileInfo(Folder).isDir()) {
    QMessageBox::information(this, NoteCaption(), TextById(kFolderNotFoundText));
    return;
  }
  if (FInBox) LeaveBox();
  if (ToComputer)
    FDrive->ShowComputer();
  else
    SetDriveFolder(Folder);
  VisitPath(Trimmed);
}

// Each part of a box path that a backslash ends names a child of the folder
// reached so far; an unknown part is skipped, a last part without a
// backslash is ignored.
void TMain::ShowFolderPath(const QString& Text) {
  TFolderNode* Node = FBoxModel->Tree().Root();
  if (Node == nullptr) return;
  if (const qsizetype First = Text.indexOf('\\'); First >= 0) {
    QStringList Parts = Text.mid(First + 1).split('\\');
    Parts.removeLast();
    for (const QString& Part : Parts)
      if (TFolderNode* Child = TFolderTree::ChildNamed(*Node, Part)) Node = Child;
  }
  ListAndShow(Node);
}

// Folder or file is decided here, once: entering a folder lists it, and the
// row then names something else.
void TMain::ActivateRow(int Row) {
  if (Row < 0 || Row >= FBoxModel->rowCount() || RefuseWhenBusy()) return;
  if (TFolderNode* Node = FBoxModel->FolderNodeAt(Row))
    ListAndShow(Node);
  else
    emit FileRowActivated(FBoxModel->FileIndexAt(Row));
}

void TMain::EnterFolderRow(int Row) {
  if (Row < 0 || Row >= FBoxModel->rowCount()) return;
  TFolderNode* Node = FBoxModel->FolderNodeAt(Row);
  if (Node != nullptr && !RefuseWhenBusy()) ListAndShow(Node);
}

QAbstractItemView* TMain::VisibleList() const { return (FInBox ? FUi->lbView : FUi->DirView1)->CurrentView(); }

std::optional<int> TMain::FirstSelectedRow() const {
  std::optional<int> First;
  for (const QModelIndex& Index : FUi->lbView->CurrentView()->selectionModel()->selectedIndexes())
    if (!First || Index.row() < *First) First = Index.row();
  return First;
}

QString TMain::SelectionSummary() const {
  const QItemSelectionModel* Selection = FUi->lbView->CurrentView()->selectionModel();
  return FBoxModel->SelectionSummary(Selection != nullptr ? Selection->selectedIndexes() : QModelIndexList());
}

TEntrySelection TMain::SelectedEntries() const {
  const QItemSelectionModel* Selection = FUi->lbView->CurrentView()->selectionModel();
  return {*FBoxModel, Selection != nullptr ? Selection->selectedIndexes() : QModelIndexList()};
}

void TMain::SelectAll() { VisibleList()->selectAll(); }

void TMain::SelectNone() { VisibleList()->clearSelection(); }

// Row by row: a row with any cell selected counts as selected.
void TMain::InvertSelection() {
  QAbstractItemView* List = VisibleList();
  const QAbstractItemModel* Model = List->model();
  QItemSelectionModel* Selection = List->selectionModel();
  const QModelIndex Root = List->rootIndex();
  QSet<int> Selected;
  for (const QModelIndex& Index : Selection->selectedIndexes()) Selected.insert(Index.row());
  QItemSelection Inverse;
  for (int Row = 0; Row < Model->rowCount(Root); ++Row)
    if (!Selected.contains(Row)) Inverse.select(Model->index(Row, 0, Root), Model->index(Row, 0, Root));
  Selection->select(Inverse, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TMain::BuildListCommands() {
  connect(FUi->SelectAll1, &QAction::triggered, this, &TMain::SelectAll);
  connect(FUi->UnselectAll1, &QAction::triggered, this, &TMain::SelectNone);
  connect(FUi->InvertSelection1, &QAction::triggered, this, &TMain::InvertSelection);
  const std::pair<QAction*, int> SortCommands[] = {{FUi->SortByName1, bcName},
                                                   {FUi->SortByType1, kSortByType},
                                                   {FUi->SortBySize1, bcSize},
                                                   {FUi->SortByDate1, bcTime}};
  for (const auto& [Action, Key] : SortCommands)
    connect(Action, &QAction::triggered, FBoxModel, [this, Key = Key] { FBoxModel->SortByKey(Key); });
  // The selection's summary follows the selection while nothing runs.
  connect(FUi->lbView->CurrentView()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (FSession.Archiver1.Active() && !FSession.Archiver1.IsBusy()) FFeedback->SetStatusText(SelectionSummary());
  });

  FBoxListMenu = new QMenu(this);
  FBoxListMenu->addAction(FUi->Extract2);
  connect(FUi->Extract2, &QAction::triggered, FUi->ACExt, &QAction::trigger);
  FBoxListMenu->addAction(FUi->Delete1);
  FBoxListMenu->addSeparator();
  // The Delete key deletes in either list (the menu entry's own key is Ctrl+D).
  auto* DeleteKey =
      new QShortcut(QKeySequence::Delete, FUi->FileArea, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(DeleteKey, &QShortcut::activated, FUi->Delete1, &QAction::trigger);
  // Designed captions, which the translation replaces like those of the form.
  auto* SelectMenu = FBoxListMenu->addMenu(QStringLiteral("#845:&Select"));
  SelectMenu->addActions({FUi->SelectAll1, FUi->UnselectAll1, FUi->InvertSelection1});
  FBoxListMenu->addMenu(FUi->Sort1);
  auto* StyleMenu = FBoxListMenu->addMenu(QStringLiteral("#839:&View"));
  StyleMenu->addActions({FUi->LargeIcons1, FUi->SmallIcons1, FUi->List1, FUi->Details1});
  FBoxListMenu->addAction(FUi->Refresh1);
  for (QAbstractItemView* View : {static_cast<QAbstractItemView*>(FUi->lbView->IconView()),
                                  static_cast<QAbstractItemView*>(FUi->lbView->DetailsView())}) {
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(View, &QWidget::customContextMenuRequested, this,
            [this, View](const QPoint& At) { FBoxListMenu->popup(View->viewport()->mapToGlobal(At)); });
  }
}

TViewStyle TMain::ViewStyle() const { return FUi->lbView->ViewStyle(); }

void TMain::SetViewStyle(TViewStyle Style) {
  FUi->lbView->SetViewStyle(Style);
  FUi->DirView1->SetViewStyle(Style);
  StyleAction(Style)->setChecked(true);
}

void TMain::ToggleMainWindow() {
  if (isVisible())
    hide();
  else
    ShowMainWindow();
}

void TMain::ShowMainWindow() {
  show();
  raise();
  activateWindow();
}

bool TMain::RefuseWhenBusy() {
  if (!FSession.IsBusy()) return false;
  QWidget* Owner = TQtDialogs::WindowInFront();
  QMessageBox Refusal(QMessageBox::Warning, NoteCaption(),
                      TextById(FSession.Archiver1.IsBusy() ? kBusyText : kProgramOpenText), QMessageBox::Ok,
                      Owner != nullptr ? Owner : this);
  Refusal.setEscapeButton(QMessageBox::Ok);
  if (!FSession.Archiver1.IsBusy()) {
    Refusal.addButton(QMessageBox::Ignore)->setText(TextById(kStopWaitingText));
    Refusal.setInformativeText(TextById(kStopWaitingHintText));
  }
  if (Refusal.exec() == QMessageBox::Ignore) emit StopWaitingForProgram();
  return true;
}

void TMain::VisitPath(const QString& Path) {
  if (Path.trimmed().isEmpty()) return;
  const QString Target = LocationText(Path);
  // The location being left is the one shown last, not what was typed over it.
  const QString Leaving = FShownPath;
  for (int Index = FUi->CBPath->count() - 2; Index >= 0; --Index)
    if (FUi->CBPath->itemText(Index).trimmed() == Leaving.trimmed()) FUi->CBPath->removeItem(Index);
  if (!Leaving.trimmed().isEmpty()) FUi->CBPath->insertItem(0, Leaving);
  // The oldest location goes; the blank entry stays last.
  if (FUi->CBPath->count() > kPathHistoryLimit) FUi->CBPath->removeItem(FUi->CBPath->count() - 2);
  FShownPath = Target;
  // Not selected: a highlighted path reads as the keyboard being there, and it is in the list.
  FUi->CBPath->setEditText(Target);
}

void TMain::LoadSettings() {
  QSettings Settings("Zindora", "Zindora");
  RestorePlacement(*this, Settings);

  TViewStyle Style;
  if (ViewStyleFromNumber(Settings.value("ViewStyle").toInt(), Style)) SetViewStyle(Style);

  Settings.beginGroup("LastFiles");
  if (Settings.contains("FileCount")) {
    const int Count = Settings.value("FileCount").toInt();
    for (int Index = 0; Index < Count; ++Index)
      VisitPath(Settings.value(QStringLiteral("File%1").arg(Index)).toString());
  }
  Settings.endGroup();
}

void TMain::SaveSettings() {
  QSettings Settings("Zindora", "Zindora");
  SavePlacement(*this, Settings);

  Settings.setValue("ViewStyle", static_cast<int>(ViewStyle()));

  Settings.beginGroup("LastFiles");
  Settings.setValue("FileCount", FUi->CBPath->count());
  for (int Index = 0; Index < FUi->CBPath->count(); ++Index)
    Settings.setValue(QStringLiteral("File%1").arg(Index), FUi->CBPath->itemText(Index));
  Settings.endGroup();
}

void TMain::OpenCommandLineArchive(const QStringList& Arguments) {
  if (Arguments.size() < 2) return;
  // A listing that lets the window paint may still be running: come back.
  if (FFeedback->IsListing()) {
    Timer1.start();
    return;
  }
  if (RefuseWhenBusy()) return;
  FSession.CloseArchive();
  try {
    FSession.Archiver1.SetFileName(QFileInfo(Arguments.at(1)).absoluteFilePath().toStdString());
    FSession.Archiver1.Open();
  } catch (const std::exception& Error) {
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
    return;
  }
  ShowArchiveList(kRootFolderId);
}

// Hints of actions and controls go to the status bar; a new language
// rewrites the status bar's texts at once, not at the next operation.
bool TMain::event(QEvent* Event) {
  if (Event->type() == RefillItemListsEvent()) {
    FFeedback->ShowFreeSpace();
    if (FSession.Archiver1.Active() && !FSession.Archiver1.IsBusy()) FFeedback->ShowArchiveTotals();
  }
  if (Event->type() == QEvent::StatusTip) {
    if (const QString Tip = static_cast<QStatusTipEvent*>(Event)->tip(); !Tip.isEmpty()) FFeedback->SetStatusText(Tip);
    return true;
  }
  return QMainWindow::event(Event);
}

void TMain::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  // The floating window stands for the program; the main window comes and
  // goes without a taskbar button.
  KeepOffTaskbar(*this);
  FFeedback->MainWindowShown();
}

void TMain::hideEvent(QHideEvent* Event) {
  QMainWindow::hideEvent(Event);
  FFeedback->MainWindowHidden();
}

void TMain::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  // Minimising hides the window: the floating window brings it back, and no
  // minimised window or taskbar entry is left behind.
  if (Event->type() == QEvent::WindowStateChange && isMinimized()) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

void TMain::closeEvent(QCloseEvent* Event) {
  if (RefuseWhenBusy()) {
    Event->ignore();
    return;
  }
  FSession.CloseArchive();
  SaveSettings();
  Event->accept();
  emit Closed();
}

}  // namespace zindora::desktop
