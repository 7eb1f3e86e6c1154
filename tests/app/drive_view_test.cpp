// The drive view: the computer level with the user's home and volumes, and
// the items of the list entered, opened, renamed and moved to the trash.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTest>
#include <QUrl>

#include <memory>

#include "app/computer_model.h"
#include "app/drive_view.h"
#include "app/text_lookup.h"
#include "tests/app/message_box_answer.h"
#include "tests/app/path_typing.h"
#include "tests/app/program_folder.h"

using namespace zindora::app;

namespace {

// The path typed to reach the computer level, and also the text the path box must show there,
// since the tests compare PathText with it.
const QString kComputer = QStringLiteral("我的电脑\\");

// Rows are read and activated through the icon view of DirView1, so the helpers below depend on
// that view being in use.
QListView* DriveList(TMain& Main) { return Main.Controls().DirView1->IconView(); }

// Reads FolderRole row by row in model order, so the first entry is the first row; at the computer
// level that row is the home folder.
QStringList ShownFolders(TMain& Main) {
  QStringList Folders;
  const QAbstractItemModel* Model = DriveList(Main)->model();
  for (int Row = 0; Row < Model->rowCount(); ++Row)
    Folders << Model->index(Row, 0).data(TComputerModel::FolderRole).toString();
  return Folders;
}

// Presses Enter on the row of the drive list whose name is Name.
void ActivateRowNamed(TMain& Main, const QString& Name) {
  // Lookup starts at row 0 under the list's root index, so only the current folder's own items can
  // match.
  QListView* List = DriveList(Main);
  QModelIndexList Found;
  // The file system model reads folders in the background.
  QTRY_VERIFY2(!(Found = List->model()->match(List->model()->index(0, 0, List->rootIndex()), Qt::DisplayRole, Name, 1,
                                               Qt::MatchExactly))
                    .isEmpty(),
               qPrintable(Name));
  // Making the row current and then pressing Return activates it as a keyboard user would: a
  // folder is entered, a file goes to the desktop.
  List->setCurrentIndex(Found.first());
  QTest::keyClick(List, Qt::Key_Return);
}

}  // namespace

// Receives the URLs that the program hands to the desktop.
class TDesktopOpener : public QObject {
  Q_OBJECT

 public:
  // While this object lives, local-file URLs given to QDesktopServices come to Open instead of an
  // application; the destructor unregisters the "file" handler, which points at this object.
  TDesktopOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~TDesktopOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> Opened;

 public slots:
  void Open(const QUrl& Url) { Opened << Url; }
};

// The fixture supplies Exe and ExeFile; SetUpProgram runs once for the case, SetUpTest before
// every test.
class TDriveViewTest : public QObject, private TProgramFolderFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpProgram(); }
  void init() { SetUpTest(); }

  // Each row lists the facts IsUserVolume takes and whether it must accept them. The two loop
  // images differ only in ReadOnly and only the writable one is listed, yet a read-only CD is
  // listed.
  void VolumesThatAreListed_data() {
    QTest::addColumn<QString>("Root");
    QTest::addColumn<QString>("Device");
    QTest::addColumn<QByteArray>("Type");
    QTest::addColumn<bool>("ReadOnly");
    QTest::addColumn<bool>("Ready");
    QTest::addColumn<bool>("Listed");
    QTest::newRow("disk") << "/media/usb" << "/dev/sdb1" << QByteArray("vfat") << false << true << true;
    QTest::newRow("NTFS through FUSE") << "/media/win" << "/dev/sda2" << QByteArray("fuseblk") << false << true << true;
    QTest::newRow("read-only CD") << "/media/cdrom" << "/dev/sr0" << QByteArray("iso9660") << true << true << true;
    QTest::newRow("writable loop image") << "/mnt/img" << "/dev/loop3" << QByteArray("ext4") << false << true << true;
    QTest::newRow("container root") << "/" << "overlay" << QByteArray("overlay") << false << true << true;
    QTest::newRow("not ready") << "/media/card" << "/dev/sdc1" << QByteArray("vfat") << false << false << false;
    QTest::newRow("memory") << "/tmp" << "tmpfs" << QByteArray("tmpfs") << false << true << false;
    QTest::newRow("kernel") << "/proc" << "proc" << QByteArray("proc") << false << true << false;
    QTest::newRow("desktop FUSE") << "/run/user/1000/gvfs" << "gvfsd-fuse" << QByteArray("fuse.gvfsd-fuse") << false
                                  << true << false;
    QTest::newRow("snap") << "/snap/core/1" << "/dev/loop0" << QByteArray("squashfs") << true << true << false;
    QTest::newRow("read-only loop image") << "/mnt/ro" << "/dev/loop5" << QByteArray("ext4") << true << true << false;
  }

  void VolumesThatAreListed() {
    QFETCH(QString, Root);
    QFETCH(QString, Device);
    QFETCH(QByteArray, Type);
    QFETCH(bool, ReadOnly);
    QFETCH(bool, Ready);
    QFETCH(bool, Listed);
    QCOMPARE(IsUserVolume({Root, Device, Type, ReadOnly, Ready}), Listed);
  }

  // Typing the computer path clears DriveFolder, and the rows show home first, then the volumes.
  void ComputerLevelListsHomeThenEveryVolume() {
    TMain Main(Exe());
    Main.LeaveBox();
    TypePath(Main, kComputer);
    QVERIFY(Main.DriveView().AtComputerLevel());
    QCOMPARE(Main.DriveFolder(), QString());
    QCOMPARE(PathText(Main), kComputer);
    QStringList Folders = ShownFolders(Main);
    QVERIFY(!Folders.isEmpty());
    QCOMPARE(Folders.first(), QDir::homePath());
    QVERIFY(Folders.contains(QStringLiteral("/")));
    // Every mounted volume that IsUserVolume accepts through FactsOf must have its root among the
    // rows.
    for (const QStorageInfo& Volume : QStorageInfo::mountedVolumes())
      if (IsUserVolume(FactsOf(Volume))) QVERIFY2(Folders.contains(Volume.rootPath()), qPrintable(Volume.rootPath()));
    // removeDuplicates returns the count it dropped, so 0 means no folder shows twice, even where
    // home or "/" is also a volume root.
    QCOMPARE(Folders.removeDuplicates(), 0);
    // The free space column answers in the details style too.
    Main.SetViewStyle(TViewStyle::Details);
    // Row 0 is home, and its free-space cell must hold text in the details style as well.
    QVERIFY(!Main.Controls().DirView1->DetailsView()->model()->index(0, ccFreeSpace).data().toString().isEmpty());
  }

  void ComputerLevelIsEnteredAndLeft() {
    TMain Main(Exe());
    Main.LeaveBox();
    TypePath(Main, kComputer);
    ActivateRowNamed(Main, QStringLiteral("/"));
    QVERIFY(!Main.DriveView().AtComputerLevel());
    QCOMPARE(Main.DriveFolder(), QStringLiteral("/"));
    QCOMPARE(PathText(Main), QStringLiteral("/"));
    // Up from a volume's root is the computer level again; up there stays.
    QTest::mouseClick(Main.Controls().BtnUp, Qt::LeftButton);
    QVERIFY(Main.DriveView().AtComputerLevel());
    QCOMPARE(PathText(Main), kComputer);
    QTest::mouseClick(Main.Controls().BtnUp, Qt::LeftButton);
    QVERIFY(Main.DriveView().AtComputerLevel());
    // Home is the first row.
    DriveList(Main)->setCurrentIndex(DriveList(Main)->model()->index(0, 0));
    QTest::keyClick(DriveList(Main), Qt::Key_Return);
    QCOMPARE(Main.DriveFolder(), QDir::homePath());
    // A folder entered from here shows with a trailing backslash, as "sub" does below, while "/"
    // above shows bare.
    QCOMPARE(PathText(Main), QDir::homePath() + u'\\');
    // A typed folder leaves the computer level for the file list.
    TypePath(Main, Exe());
    QVERIFY(!Main.DriveView().AtComputerLevel());
    QCOMPARE(Main.DriveFolder(), Exe());
  }

  void FoldersAreEnteredAndFilesOpenedByTheDesktop() {
    // The folder and the empty note exist before TMain is built, so the first listing already
    // holds them.
    QVERIFY(QDir(Exe()).mkdir(QStringLiteral("sub")));
    QFile Note(ExeFile(QStringLiteral("sub/note.txt")));
    QVERIFY(Note.open(QIODevice::WriteOnly));
    Note.close();
    TMain Main(Exe());
    Main.LeaveBox();
    TDesktopOpener Desktop;
    ActivateRowNamed(Main, QStringLiteral("sub"));
    QCOMPARE(Main.DriveFolder(), ExeFile(QStringLiteral("sub")));
    QCOMPARE(PathText(Main), ExeFile(QStringLiteral("sub")) + u'\\');
    // Entering a folder must hand nothing to the desktop.
    QVERIFY(Desktop.Opened.isEmpty());
    ActivateRowNamed(Main, QStringLiteral("note.txt"));
    // Activating a file sends exactly its one local URL to the desktop and leaves the current
    // folder as it was.
    QCOMPARE(Desktop.Opened, QList<QUrl>{QUrl::fromLocalFile(Note.fileName())});
    QCOMPARE(Main.DriveFolder(), ExeFile(QStringLiteral("sub")));
  }
};

QTEST_MAIN(TDriveViewTest)
#include "drive_view_test.moc"
