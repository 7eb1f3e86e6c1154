/*
 * Builds the main window from its designed form: toolbar actions and icons, a three-panel status
 * bar, a view-style menu that drives both the list and the drive view, and a file-system model
 * rooted at the program's folder. The constructor reads window placement, view style and path
 * history from QSettings, and an accepted close writes them back. A single-shot timer opens an
 * archive named on the command line soon after construction. Closing is refused while the archiver
 * is busy or a launched program runs; otherwise the archiver is closed and Closed is emitted.
 */
#include "app/main_window.h"
#include "app/icons.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <cmath>

#include "app/qt_dialogs.h"
#include "app/text_lookup.h"
#include "engine/language.h"
#include "support/dialogs.h"
#include "ui_main_window.h"

namespace zindora::app {

namespace {

constexpr int kStatusPanelWidths[] = {200, 150, 50};
constexpr int kCommandLineDelayMs = 300;
constexpr int kPathHistoryLimit = 10;
// A restored window keeps this much of itself on the screen.
constexpr int kMinimumEdge = 10;
constexpr int kRightMargin = 200;
constexpr int kBottomMargin = 150;

// All five must be stored for the saved placement to be used; otherwise LoadSettings centres the
// window.
const char* const kPlacementKeys[] = {"Maximized", "Left", "Top", "Width", "Height"};

QString WithTrailingSlash(const QString& Folder) { return Folder.endsWith('/') ? Folder : Folder + '/'; }

// Turns a stored screen fraction back into pixels, rounded to the nearest: 0.25 of a 1920-pixel
// width gives 480.
int Scaled(double Fraction, int Extent) { return static_cast<int>(std::lround(Fraction * Extent)); }

}  // namespace

TMain::TMain(QWidget* Parent)
    : QMainWindow(Parent),
      ExeDir(WithTrailingSlash(QCoreApplication::applicationDirPath())),
      FUi(std::make_unique<Ui::TMain>()) {
  FUi->setupUi(this);
  SavedTitle = QCoreApplication::applicationName();
  SavedCaption = windowTitle();
  // The 12-pixel font is set on the window, so children that set no font of their own inherit it.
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

  BuildStatusBar();
  BuildViewStyleMenu();
  BuildDriveView();
  connect(FUi->Exit1, &QAction::triggered, this, &QWidget::close);

  LoadSettings();
  Archiver1.SetLanguage(lgChinese);
  // The program's folder becomes the edit text, and the last path read from settings moves into
  // the history.
  VisitPath(ExeDir);

  Timer1.setSingleShot(true);
  Timer1.setInterval(kCommandLineDelayMs);
  // Runs once from the event loop, 300 ms after construction, with the program's arguments.
  connect(&Timer1, &QTimer::timeout, this, [this] { OpenCommandLineArchive(QCoreApplication::arguments()); });
  Timer1.start();
}

TMain::~TMain() = default;

void TMain::BuildStatusBar() {
  int Index = 0;
  for (const int Width : kStatusPanelWidths) {
    auto* Panel = new QLabel(FUi->StatusBar1);
    Panel->setObjectName(QStringLiteral("StatusPanel%1").arg(Index++));
    Panel->setFixedWidth(Width);
    FUi->StatusBar1->addWidget(Panel);
  }
}

QLabel* TMain::StatusPanel(int Index) const {
  // Finds the panel by the object name BuildStatusBar gave it; an index outside 0 to 2 finds
  // nothing and gives null.
  return FUi->StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(Index));
}

QAction* TMain::StyleAction(TViewStyle Style) const {
  QAction* const StyleActions[] = {FUi->LargeIcons1, FUi->SmallIcons1, FUi->List1, FUi->Details1};
  // Each style maps to this array by its value minus one, in the same order as the menu loop
  // below.
  return StyleActions[static_cast<int>(Style) - 1];
}

void TMain::BuildViewStyleMenu() {
  auto* Styles = new QActionGroup(this);
  auto* StyleMenu = new QMenu(FUi->BtnView);
  for (const TViewStyle Style :
       {TViewStyle::LargeIcons, TViewStyle::SmallIcons, TViewStyle::List, TViewStyle::Details}) {
    QAction* Action = StyleAction(Style);
    // The group makes the four actions exclusive, and each one applies its style to both views
    // through SetViewStyle.
    Styles->addAction(Action);
    StyleMenu->addAction(Action);
    connect(Action, &QAction::triggered, this, [this, Style] { SetViewStyle(Style); });
  }
  FUi->LargeIcons1->setChecked(true);
  FUi->BtnView->setMenu(StyleMenu);
}

void TMain::BuildDriveView() {
  FDriveModel = new QFileSystemModel(this);
  FDriveModel->setRootPath(ExeDir);
  FUi->DirView1->SetModel(FDriveModel);
  FUi->DirView1->SetRootIndex(FDriveModel->index(ExeDir));
}

TViewStyle TMain::ViewStyle() const { return FUi->lbView->ViewStyle(); }

void TMain::SetViewStyle(TViewStyle Style) {
  FUi->lbView->SetViewStyle(Style);
  FUi->DirView1->SetViewStyle(Style);
  // Checking the action here keeps the menu in step when the style comes from settings rather than
  // a click.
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

// Returns true after a warning when the archiver is busy (text 738) or a launched program still
// runs (text 739), and returns false with no message otherwise.
bool TMain::RefuseWhenBusy() {
  int TextId = 0;
  if (Archiver1.IsBusy())
    TextId = 738;
  else if (FLaunchedProgramRunning)
    TextId = 739;
  else
    return false;
  // The warning is parented on the window in front when there is one, and on the main window
  // otherwise.
  QWidget* Owner = TQtDialogs::WindowInFront();
  QMessageBox::warning(Owner != nullptr ? Owner : this, QStringLiteral("提示"), TextById(TextId));
  return true;
}

void TMain::VisitPath(const QString& Path) {
  if (Path.trimmed().isEmpty()) return;
  // A path without a trailing slash or backslash gets a backslash appended.
  const QString Target = Path.endsWith('\\') || Path.endsWith('/') ? Path : Path + '\\';
  const QString Leaving = FUi->CBPath->currentText();
  // Removes earlier copies of the path being left, then puts it back at the top. Starting at count
  // minus 2 leaves the last item out of the check: for history a, b, c with b current, the result
  // is b, a, c.
  for (int Index = FUi->CBPath->count() - 2; Index >= 0; --Index)
    if (FUi->CBPath->itemText(Index).trimmed() == Leaving.trimmed()) FUi->CBPath->removeItem(Index);
  FUi->CBPath->insertItem(0, Leaving);
  // Only one item is dropped, so the list stays at ten because each visit inserts exactly one.
  if (FUi->CBPath->count() > kPathHistoryLimit) FUi->CBPath->removeItem(FUi->CBPath->count() - 1);
  // The new path is only the edit text; it joins the history when the next visit leaves it.
  FUi->CBPath->setEditText(Target);
  if (QLineEdit* Edit = FUi->CBPath->lineEdit()) Edit->selectAll();
}

void TMain::LoadSettings() {
  QSettings Settings("Zindora", "Zindora");
  const QRect Screen = screen()->geometry();
  Settings.beginGroup(objectName());
  const bool Placed = std::all_of(std::begin(kPlacementKeys), std::end(kPlacementKeys),
                                  [&Settings](const char* Key) { return Settings.contains(Key); });
  if (!Placed) {
    // With no saved placement, the window is centred on its screen at its designed size.
    move((Screen.width() - width()) / 2, (Screen.height() - height()) / 2);
  } else if (Settings.value("Maximized").toInt() != 0) {
    setWindowState(Qt::WindowMaximized);
  } else {
    setWindowState(Qt::WindowNoState);
    int Left = Scaled(Settings.value("Left").toDouble(), Screen.width());
    int Top = Scaled(Settings.value("Top").toDouble(), Screen.height());
    const int Width = Scaled(Settings.value("Width").toDouble(), Screen.width());
    const int Height = Scaled(Settings.value("Height").toDouble(), Screen.height());
    // Only the corner is clamped: at least 10 pixels from the top-left, and at most 200 from the
    // right edge and 150 from the bottom. A Left of 0.95 on 1920 pixels gives 1824, which is
    // clamped to 1720. Width and height are used as stored.
    Left = std::min(std::max(Left, kMinimumEdge), Screen.width() - kRightMargin);
    Top = std::min(std::max(Top, kMinimumEdge), Screen.height() - kBottomMargin);
    setGeometry(Left, Top, Width, Height);
  }
  Settings.endGroup();

  TViewStyle Style;
  // When the stored number is rejected, the style stays as it is.
  if (ViewStyleFromNumber(Settings.value("ViewStyle").toInt(), Style)) SetViewStyle(Style);

  Settings.beginGroup("LastFiles");
  if (Settings.contains("FileCount")) {
    const int Count = Settings.value("FileCount").toInt();
    // Each entry is replayed through VisitPath in stored order, which rebuilds the history; blank
    // entries are ignored there.
    for (int Index = 0; Index < Count; ++Index) VisitPath(Settings.value(QStringLiteral("File%1").arg(Index)).toString());
  }
  Settings.endGroup();
}

void TMain::SaveSettings() {
  QSettings Settings("Zindora", "Zindora");
  const QRect Screen = screen()->geometry();
  const QRect Bounds = geometry();
  Settings.beginGroup(objectName());
  Settings.setValue("Maximized", isMaximized() ? 1 : 0);
  // Stored as fractions of the current screen, the inverse of Scaled in LoadSettings, so a
  // placement follows a change of resolution.
  Settings.setValue("Left", static_cast<double>(Bounds.left()) / Screen.width());
  Settings.setValue("Top", static_cast<double>(Bounds.top()) / Screen.height());
  Settings.setValue("Width", static_cast<double>(Bounds.width()) / Screen.width());
  Settings.setValue("Height", static_cast<double>(Bounds.height()) / Screen.height());
  Settings.endGroup();

  // Kept outside the window's group, where LoadSettings reads it.
  Settings.setValue("ViewStyle", static_cast<int>(ViewStyle()));

  Settings.beginGroup("LastFiles");
  // Every history item is written, and FileCount tells LoadSettings how many to read back.
  Settings.setValue("FileCount", FUi->CBPath->count());
  for (int Index = 0; Index < FUi->CBPath->count(); ++Index)
    Settings.setValue(QStringLiteral("File%1").arg(Index), FUi->CBPath->itemText(Index));
  Settings.endGroup();
}

void TMain::OpenCommandLineArchive(const QStringList& Arguments) {
  // Arguments[0] is the program itself; only the first argument after it is opened, made absolute
  // first.
  if (Arguments.size() < 2) return;
  // Errors from naming or opening the archive are shown in the engine's error message box.
  try {
    Archiver1.SetFileName(QFileInfo(Arguments.at(1)).absoluteFilePath().toStdString());
    Archiver1.Open();
  } catch (const std::exception& Error) {
    (void)EngineMessageBox(Error.what(), mtError, mbOK);
  }
}

void TMain::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  // Minimising hides the window: the floating window brings it back, and no
  // minimised window or taskbar entry is left behind.
  if (Event->type() == QEvent::WindowStateChange && isMinimized()) {
    // The minimised flag is cleared first, so the window comes back in its normal state when it is
    // shown again.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // The hide is queued, so it runs after this state change has been handled.
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

void TMain::closeEvent(QCloseEvent* Event) {
  if (RefuseWhenBusy()) {
    Event->ignore();
    return;
  }
  // The archive is closed and the settings are saved before the close is accepted, and Closed is
  // emitted last.
  Archiver1.Close();
  SaveSettings();
  Event->accept();
  emit Closed();
}

}  // namespace zindora::app
