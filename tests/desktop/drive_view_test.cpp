// The drive view: the computer level with the user's home and volumes, and
// the items of the list entered, opened, renamed and moved to the trash.
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <memory>

#include "desktop/program_fixture.h"
#include "lists/computer_model.h"
#include "lists/drive_view.h"
#include "translation/text_lookup.h"
#include "windows/form_control.h"
#include "windows/message_box_answer.h"
#include "windows/path_typing.h"

using namespace zindora::desktop;

namespace {

// The path text for the computer level: typing it enters that level, and the path box shows it
// again while the view is there.
const QString kComputer = QStringLiteral("我的电脑\\");

// The drive list is the icon view of the styled view named DirView1; the helpers below read its
// rows and send it keys and context-menu events.
QListView* DriveList(TMain& Main) { return Control<zindora::desktop::TStyledView>(Main, "DirView1")->IconView(); }

// Collects each top-level row's FolderRole value from column 0, in row order, so the
// computer-level tests can compare the rows with home and the mounted volumes.
QStringList ShownFolders(TMain& Main) {
  QStringList Folders;
  const QAbstractItemModel* Model = DriveList(Main)->model();
  for (int Row = 0; Row < Model->rowCount(); ++Row)
    Folders << Model->index(Row, 0).data(TComputerModel::FolderRole).toString();
  return Folders;
}

// Presses Enter on the row of the drive list whose name is Name.
void ActivateRowNamed(TMain& Main, const QString& Name) {
  QListView* List = DriveList(Main);
  // Found is assigned inside the retried condition, so the last successful match is the one that
  // gets selected; the search starts at row 0 under the view's root index and takes the first
  // exact display-name match.
  QModelIndexList Found;
  // The file system model reads folders in the background.
  QTRY_VERIFY2(!(Found = List->model()->match(List->model()->index(0, 0, List->rootIndex()), Qt::DisplayRole, Name, 1,
                                              Qt::MatchExactly))
                    .isEmpty(),
               qPrintable(Name));
  List->setCurrentIndex(Found.first());
  // Return on the current row activates it, as a user's Enter would.
  QTest::keyClick(List, Qt::Key_Return);
}

}  // namespace

// Opens the drive list's context menu on the row Name, as a right-click
// does, and chooses the entry whose mnemonic is Key.
void ChooseFromMenuOn(TMain& Main, const QString& Name, Qt::Key Key) {
  QListView* List = DriveList(Main);
  // Unlike ActivateRowNamed this does not retry, so a row the model has not loaded yet fails the
  // check at once; the trash test first waits with NamesShown.
  const QModelIndex Row =
      List->model()
          ->match(List->model()->index(0, 0, List->rootIndex()), Qt::DisplayRole, Name, 1, Qt::MatchExactly)
          .value(0);
  QVERIFY2(Row.isValid(), qPrintable(Name));
  List->setCurrentIndex(Row);
  // The context menu runs its own event loop while it is open, so the key press must be queued
  // before the event is sent; the zero-delay timer fires inside that loop once the popup is
  // active, and does nothing if no popup opened.
  QTimer::singleShot(0, [Key] {
    QWidget* Menu = QApplication::activePopupWidget();
    if (Menu == nullptr) return;
    QTest::keyClick(Menu, Key);
    // A disabled entry leaves the menu open.
    if (Menu->isVisible()) Menu->close();
  });
  const QPoint At = List->visualRect(Row).center();
  // The event goes to the viewport, where the list view takes context menus, with the row's centre
  // in viewport and global coordinates.
  QContextMenuEvent Click(QContextMenuEvent::Mouse, At, List->viewport()->mapToGlobal(At));
  QApplication::sendEvent(List->viewport(), &Click);
}

// Names of the rows under the view's root index, sorted so that comparisons do not depend on the
// order in which the file system model reports entries.
QStringList NamesShown(TMain& Main) {
  QStringList Names;
  QListView* List = DriveList(Main);
  for (int Row = 0; Row < List->model()->rowCount(List->rootIndex()); ++Row)
    Names << List->model()->index(Row, 0, List->rootIndex()).data().toString();
  Names.sort();
  return Names;
}

// Writes an empty file Name into Folder.
void Touch(const QString& Folder, const QString& Name) {
  QFile File(QDir(Folder).filePath(Name));
  // WriteOnly creates or truncates the file, and the QFile destructor closes it, so it is left
  // empty.
  QVERIFY(File.open(QIODevice::WriteOnly));
}

// Receives the URLs that the program hands to the desktop.
class TDesktopOpener : public QObject {
  Q_OBJECT

 public:
  // Makes QDesktopServices::openUrl call Open for file URLs instead of starting an application;
  // the destructor removes the handler, so later tests open nothing through it.
  TDesktopOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~TDesktopOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  // URLs received, in the order they were handed over.
  QList<QUrl> Opened;

 public slots:
  void Open(const QUrl& Url) { Opened << Url; }
};

// The private fixture base supplies the program start, stop and path helpers used by every test.
class TDriveViewTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpProgram();
    // The drive menu's entries are chosen by their keys, and its questions
    // name the files: those texts are the Chinese table's.
    zindora::desktop::SetTextSource(StandInExcept({{3110, QStringLiteral("打开(&O)")},
                                                   {3111, QStringLiteral("打开方式(&H)...")},
                                                   {3112, QStringLiteral("重命名(&M)")},
                                                   {3113, QStringLiteral("移到回收站(&D)")},
                                                   {3115, QStringLiteral("确实要把 \"%s\" 移到回收站吗?")},
                                                   {3116, QStringLiteral("确实要把这 %d 项移到回收站吗?")},
                                                   {3117, QStringLiteral("不能把 \"%s\" 移到回收站：%s")}}));
    // The trash of the test, never the user's.
    QVERIFY(FDataHome.isValid());
    // Every trash the program writes lands under FDataHome, where TrashAsksFirst looks for
    // Trash/files.
    qputenv("XDG_DATA_HOME", QFile::encodeName(FDataHome.path()));
  }
  void init() { SetUpTest(); }
  void cleanup() { StopProgram(); }

  // Each row gives the volume facts for IsUserVolume and whether the volume is listed: for example
  // ext4 on a loop device is listed when writable and not when read-only, while a read-only
  // iso9660 CD is listed; tmpfs, proc, the desktop's FUSE mount and a not-ready card are not.
  void VolumesThatAreListed_data() {
    QTest::addColumn<QString>("Root");
    QTest::addColumn<QString>("Device");
    QTest::addColumn<QByteArray>("Type");
    QTest::addColumn<bool>("ReadOnly");
    QTest::addColumn<bool>("Ready");
    QTest::addColumn<bool>("Listed");
    QTest::newRow("disk") << "/media/usb"
                          << "/dev/sdb1" << QByteArray("vfat") << false << true << true;
    QTest::newRow("NTFS through FUSE") << "/media/win"
                                       << "/dev/sda2" << QByteArray("fuseblk") << false << true << true;
    QTest::newRow("read-only CD") << "/media/cdrom"
                                  << "/dev/sr0" << QByteArray("iso9660") << true << true << true;
    QTest::newRow("writable loop image") << "/mnt/img"
                                         << "/dev/loop3" << QByteArray("ext4") << false << true << true;
    QTest::newRow("container root") << "/"
                                    << "overlay" << QByteArray("overlay") << false << true << true;
    QTest::newRow("not ready") << "/media/card"
                               << "/dev/sdc1" << QByteArray("vfat") << false << false << false;
    QTest::newRow("memory") << "/tmp"
                            << "tmpfs" << QByteArray("tmpfs") << false << true << false;
    QTest::newRow("kernel") << "/proc"
                            << "proc" << QByteArray("proc") << false << true << false;
    QTest::newRow("desktop FUSE") << "/run/user/1000/gvfs"
                                  << "gvfsd-fuse" << QByteArray("fuse.gvfsd-fuse") << false << true << false;
    QTest::newRow("snap") << "/snap/core/1"
                          << "/dev/loop0" << QByteArray("squashfs") << true << true << false;
    QTest::newRow("read-only loop image") << "/mnt/ro"
                                          << "/dev/loop5" << QByteArray("ext4") << true << true << false;
  }

  void VolumesThatAreListed() {
    QFETCH(QString, Root);
    QFETCH(QString, Device);
    QFETCH(QByteArray, Type);
    QFETCH(bool, ReadOnly);
    QFETCH(bool, Ready);
    QFETCH(bool, Listed);
    // The braced facts follow the column order: root, device, type, read-only, ready.
    QCOMPARE(IsUserVolume({Root, Device, Type, ReadOnly, Ready}), Listed);
  }

  void ComputerLevelListsHomeThenEveryVolume() {
    TMain& Main = StartProgram();
    Main.LeaveBox();
    TypePath(Main, kComputer);
    QVERIFY(Main.DriveView().AtComputerLevel());
    QCOMPARE(Main.DriveFolder(), QString());
    QCOMPARE(PathText(Main), kComputer);
    QStringList Folders = ShownFolders(Main);
    QVERIFY(!Folders.isEmpty());
    // Home is always the first row, ahead of the volumes.
    QCOMPARE(Folders.first(), QDir::homePath());
    QVERIFY(Folders.contains(QStringLiteral("/")));
    for (const QStorageInfo& Volume : QStorageInfo::mountedVolumes())
      if (IsUserVolume(FactsOf(Volume))) QVERIFY2(Folders.contains(Volume.rootPath()), qPrintable(Volume.rootPath()));
    // removeDuplicates returns how many entries it dropped, so zero means no folder appears twice,
    // home included.
    QCOMPARE(Folders.removeDuplicates(), 0);
    // The free space column answers in the details style too.
    Main.SetViewStyle(TViewStyle::Details);
    // Row 0 of the details model must show text in the ccFreeSpace column.
    QVERIFY(!Control<zindora::desktop::TStyledView>(Main, "DirView1")
                 ->DetailsView()
                 ->model()
                 ->index(0, ccFreeSpace)
                 .data()
                 .toString()
                 .isEmpty());
  }

  void ComputerLevelIsEnteredAndLeft() {
    TMain& Main = StartProgram();
    Main.LeaveBox();
    TypePath(Main, kComputer);
    ActivateRowNamed(Main, QStringLiteral("/"));
    QVERIFY(!Main.DriveView().AtComputerLevel());
    QCOMPARE(Main.DriveFolder(), QStringLiteral("/"));
    // The root shows as "/" with no slash added, whereas home shows with a trailing slash below.
    QCOMPARE(PathText(Main), QStringLiteral("/"));
    // Up from a volume's root is the computer level again; up there stays.
    QTest::mouseClick(Control<QToolButton>(Main, "BtnUp"), Qt::LeftButton);
    QVERIFY(Main.DriveView().AtComputerLevel());
    QCOMPARE(PathText(Main), kComputer);
    QTest::mouseClick(Control<QToolButton>(Main, "BtnUp"), Qt::LeftButton);
    QVERIFY(Main.DriveView().AtComputerLevel());
    // Home is the first row.
    DriveList(Main)->setCurrentIndex(DriveList(Main)->model()->index(0, 0));
    QTest::keyClick(DriveList(Main), Qt::Key_Return);
    QCOMPARE(Main.DriveFolder(), QDir::homePath());
    QCOMPARE(PathText(Main), QDir::homePath() + u'/');
    // A typed folder leaves the computer level for the file list.
    TypePath(Main, Exe());
    QVERIFY(!Main.DriveView().AtComputerLevel());
    QCOMPARE(Main.DriveFolder(), Exe());
  }

  void FoldersAreEnteredAndFilesOpenedByTheDesktop() {
    QVERIFY(QDir(Exe()).mkdir(QStringLiteral("sub")));
    Touch(ExeFile(QStringLiteral("sub")), QStringLiteral("note.txt"));
    const QFile Note(ExeFile(QStringLiteral("sub/note.txt")));
    TMain& Main = StartProgram();
    Main.LeaveBox();
    // Made after the program starts and destroyed when the test returns, so it records only the
    // activations below.
    TDesktopOpener Desktop;
    ActivateRowNamed(Main, QStringLiteral("sub"));
    QCOMPARE(Main.DriveFolder(), ExeFile(QStringLiteral("sub")));
    QCOMPARE(PathText(Main), ExeFile(QStringLiteral("sub")) + u'/');
    QVERIFY(Desktop.Opened.isEmpty());
    ActivateRowNamed(Main, QStringLiteral("note.txt"));
    // Activating a file hands exactly one file URL to the desktop and leaves the shown folder as
    // it was.
    QCOMPARE(Desktop.Opened, QList<QUrl>{QUrl::fromLocalFile(Note.fileName())});
    QCOMPARE(Main.DriveFolder(), ExeFile(QStringLiteral("sub")));
  }

  void TrashAsksFirst_data() {
    QTest::addColumn<QMessageBox::StandardButton>("Answer");
    // The file is gone by the time the user answers.
    QTest::addColumn<bool>("Vanishes");
    QTest::addColumn<bool>("Trashed");
    QTest::newRow("yes") << QMessageBox::Yes << false << true;
    QTest::newRow("no") << QMessageBox::No << false << false;
    QTest::newRow("yes to a file gone") << QMessageBox::Yes << true << false;
  }

  void TrashAsksFirst() {
    QFETCH(QMessageBox::StandardButton, Answer);
    QFETCH(bool, Vanishes);
    QFETCH(bool, Trashed);
    // Empties the test's trash first, so an old.txt left by an earlier row cannot satisfy the
    // trash check.
    QVERIFY(QDir(FDataHome.filePath(QStringLiteral("Trash"))).removeRecursively());
    Touch(Exe(), QStringLiteral("old.txt"));
    Touch(Exe(), QStringLiteral("kept.txt"));
    TMain& Main = StartProgram();
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    Main.LeaveBox();
    QTRY_COMPARE(NamesShown(Main), (QStringList{QStringLiteral("kept.txt"), QStringLiteral("old.txt")}));
    // Answers every message box with Answer and records its strings, two per box with the text
    // second; so two entries mean the question alone, and four add the failure message at index 3.
    TMessageBoxRecorder Boxes(Answer);
    // Removed behind the list's back: its row stays until the events run.
    if (Vanishes) QVERIFY(QFile::remove(ExeFile(QStringLiteral("old.txt"))));
    // D is the mnemonic of the trash entry in the menu texts set up in initTestCase.
    ChooseFromMenuOn(Main, QStringLiteral("old.txt"), Qt::Key_D);
    QCOMPARE(Boxes.Shown.size(), Vanishes ? 4 : 2);
    QVERIFY(Boxes.Shown.at(1).contains(QStringLiteral("old.txt")));
    // A failure names the file and the cause.
    if (Vanishes) {
      QCOMPARE(Boxes.Shown.at(3).count(QStringLiteral("old.txt")), 1);
      // A message not ending at the colon means the cause filled the second placeholder.
      QVERIFY(!Boxes.Shown.at(3).endsWith(QStringLiteral("：")));
    }
    // The file stays in place only when the answer was no.
    QCOMPARE(QFile::exists(ExeFile(QStringLiteral("old.txt"))), !Trashed && !Vanishes);
    QCOMPARE(QFile::exists(FDataHome.filePath(QStringLiteral("Trash/files/old.txt"))), Trashed);
    QVERIFY(QFile::exists(ExeFile(QStringLiteral("kept.txt"))));
    // The row disappears only once the file system model sees the removal, hence the retry.
    if (Trashed) QTRY_COMPARE(NamesShown(Main), QStringList{QStringLiteral("kept.txt")});
  }

  void RenameInPlace() {
    Touch(Exe(), QStringLiteral("old.txt"));
    TMain& Main = StartProgram();
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    Main.LeaveBox();
    QTRY_COMPARE(NamesShown(Main), QStringList{QStringLiteral("old.txt")});
    QListView* List = DriveList(Main);
    List->setCurrentIndex(List->model()->index(0, 0, List->rootIndex()));
    // F2 starts the view's inline editor, a QLineEdit created inside the viewport.
    QTest::keyClick(List, Qt::Key_F2);
    auto* Editor = List->viewport()->findChild<QLineEdit*>();
    QVERIFY(Editor != nullptr);
    // Selecting everything first makes the typed text replace the old name rather than extend it.
    Editor->selectAll();
    QTest::keyClicks(Editor, QStringLiteral("new.txt"));
    QTest::keyClick(Editor, Qt::Key_Return);
    // The view commits the edit when the event loop next runs.
    QTRY_VERIFY(QFile::exists(ExeFile(QStringLiteral("new.txt"))));
    QVERIFY(!QFile::exists(ExeFile(QStringLiteral("old.txt"))));
    QTRY_COMPARE(NamesShown(Main), QStringList{QStringLiteral("new.txt")});
  }

  // The computer's rows are places, not files: nothing to rename or trash.
  void ComputerRowsOnlyOpen() {
    TMain& Main = StartProgram();
    Main.LeaveBox();
    TypePath(Main, kComputer);
    TMessageBoxRecorder Boxes(QMessageBox::Yes);
    // Computer rows show the home path with native separators; D on such a row must raise no
    // question and leave home in place, while O still opens it.
    ChooseFromMenuOn(Main, QDir::toNativeSeparators(QDir::homePath()), Qt::Key_D);
    QVERIFY(Boxes.Shown.isEmpty());
    QVERIFY(QDir::home().exists());
    ChooseFromMenuOn(Main, QDir::toNativeSeparators(QDir::homePath()), Qt::Key_O);
    QCOMPARE(Main.DriveFolder(), QDir::homePath());
  }

 private:
  // Removed together with the test object; its path stays XDG_DATA_HOME for the whole run.
  QTemporaryDir FDataHome;
};

// Creates the application and runs each private slot as a test function; the moc include supplies
// the Q_OBJECT code for both classes in this file.
QTEST_MAIN(TDriveViewTest)
#include "drive_view_test.moc"
