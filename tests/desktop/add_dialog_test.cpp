// Adding to real boxes through the Add dialog, driven by its widgets: where
// the chosen files and folders land, the level and encryption taken, cancel
// and an empty choice, the folder buttons, what the box allows to change,
// opening the box from the drive view, and the busy refusal.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <fstream>
#include <functional>

#include "desktop/box_adding.h"
#include "desktop/program_fixture.h"
#include "translation/text_lookup.h"
#include "windows/form_control.h"
#include "windows/item_clicks.h"
#include "windows/key_prompt_answers.h"
#include "windows/message_box_answer.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// Compressible text: a level shows in the stored size.
const std::string kText = [] {
  std::string Text;
  while (Text.size() < 64 * 1024) Text += "Zindora box ";
  return Text;
}();

void WriteFile(const QString& Path) {
  QVERIFY(QDir().mkpath(QFileInfo(Path).path()));
  std::ofstream(Path.toStdString(), std::ios::binary) << kText;
}

QByteArray Content(const QString& File) {
  QFile Read(File);
  return Read.open(QIODevice::ReadOnly) ? Read.readAll() : QByteArray("(missing)");
}

const TFileEntry* EntryNamed(TArchiver& Archiver, const QString& Name) {
  for (std::int32_t Index = 0; Index < Archiver.FileCount(); ++Index)
    if (QString::fromStdString(Archiver.NameEncoding().ToNative(Archiver.Files(Index).Entry.Name)) == Name)
      return &Archiver.Files(Index).Entry;
  return nullptr;
}

// Ticks or clears a check box with a click, as the user would.
void ClickTo(QAbstractButton& Box, bool Checked) {
  if (Box.isChecked() != Checked) QTest::mouseClick(&Box, Qt::LeftButton);
}

QAbstractItemModel& ListModel(desktop::TAdd& Dialog) { return *Control<QListView>(Dialog, "lvFiles")->model(); }

// The list's row for Name, once the list holds the whole shown folder.
QModelIndex RowNamed(desktop::TAdd& Dialog, const QString& Name) {
  QAbstractItemModel& Model = ListModel(Dialog);
  const QListView& List = *Control<QListView>(Dialog, "lvFiles");
  const QDir Shown(Dialog.ShownFolder());
  const auto Entries = Shown.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
  // The list's indexes change while the folder is read and sorted.
  [&] { QTRY_COMPARE(Model.rowCount(List.rootIndex()), Entries); }();
  const QModelIndex Root = List.rootIndex();
  for (int Row = 0; Row < Model.rowCount(Root); ++Row)
    if (const QModelIndex Index = Model.index(Row, 0, Root); Index.data().toString() == Name) return Index;
  return {};
}

// Ctrl+clicks each of Names in the list, in turn, as a user picks several.
void SelectInList(desktop::TAdd& Dialog, const QStringList& Names) {
  QListView& List = *Control<QListView>(Dialog, "lvFiles");
  for (const QString& Name : Names) {
    const QModelIndex Row = RowNamed(Dialog, Name);
    QVERIFY2(Row.isValid(), qPrintable(Name));
    QTest::mouseClick(List.viewport(), Qt::LeftButton, Qt::ControlModifier, List.visualRect(Row).center());
    QVERIFY(List.selectionModel()->isSelected(Row));
  }
}

}  // namespace

class TAddDialogTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpProgram(lgChinese); }
  // The files to add, in a folder of their own: a.txt, b.txt, .hidden,
  // 照片.txt and the folder pics (pics/x/b.jpg, the empty pics/empty).
  void init() {
    SetUpTest();
    QVERIFY(FSources.emplace().isValid());
    for (const char* Name : {"a.txt", "b.txt", ".hidden", "照片.txt", "pics/x/b.jpg"})
      WriteFile(Source(QString::fromUtf8(Name)));
    QVERIFY(QDir().mkpath(Source(QStringLiteral("pics/empty"))));
  }
  void cleanup() { StopProgram(); }

  // The chosen files land under the box folder on show by their bare names,
  // a chosen folder with its own name and its empty folders; the component
  // gets them in the list's order, whatever order they were picked in.
  void TheChosenItemsLandUnderTheCurrentFolder_data() {
    QTest::addColumn<QString>("BoxFolder");
    QTest::addColumn<QStringList>("Picked");
    QTest::addColumn<QStringList>("Added");
    QTest::newRow("files at the box root, a hidden one too, picked backwards")
        << "压缩箱\\" << QStringList{"b.txt", "a.txt", ".hidden"} << QStringList{".hidden", "a.txt", "b.txt"};
    QTest::newRow("a folder and a Chinese name in a box folder")
        << "压缩箱\\photos\\" << QStringList{"照片.txt", "pics"}
        << QStringList{"photos\\pics\\empty\\.", "photos\\pics\\x\\b.jpg", "photos\\照片.txt"};
    QTest::newRow("nothing picked adds nothing") << "压缩箱\\photos\\" << QStringList{} << QStringList{};
  }
  void TheChosenItemsLandUnderTheCurrentFolder() {
    QFETCH(QString, BoxFolder);
    QFETCH(QStringList, Picked);
    QFETCH(QStringList, Added);
    TMain& Main = Open({"photos\\old.txt"});
    Main.GoToTypedPath(BoxFolder);
    Add([&](desktop::TAdd& Dialog) {
      SelectInList(Dialog, Picked);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnAdd"), Qt::LeftButton);
    });
    QStringList Stored = StoredInBoxInOrder(Session());
    QCOMPARE(Stored.takeFirst(), QStringLiteral("photos\\old.txt"));
    // Files chosen directly keep the list's order; the walk inside a folder
    // is the component's business.
    const QRegularExpression ChosenFile(QStringLiteral(R"(^(photos\\)?[^\\]+$)"));
    QCOMPARE(Stored.filter(ChosenFile), Added.filter(ChosenFile));
    Stored.sort();
    QCOMPARE(Stored, Added);
  }

  // The level and the encryption chosen are the component's for this add
  // and the next; an encrypted add asks for a new key, typed twice.
  void LevelAndEncryptionAreTaken_data() {
    QTest::addColumn<int>("Level");
    QTest::addColumn<bool>("Crypt");
    QTest::newRow("maximum, plain") << int{clMaximum} << false;
    QTest::newRow("none, plain") << int{clNone} << false;
    QTest::newRow("fast, encrypted") << int{clFast} << true;
  }
  void LevelAndEncryptionAreTaken() {
    QFETCH(int, Level);
    QFETCH(bool, Crypt);
    Open({"old.txt"});
    const TAnswers Keys(Crypt ? QStringList{"secretkey9", "secretkey9"} : QStringList{});
    Add([&](desktop::TAdd& Dialog) {
      QVERIFY(Control<QComboBox>(Dialog, "cbComprLevel")->isEnabled() &&
              Control<QCheckBox>(Dialog, "cbCryptFiles")->isEnabled());
      QCOMPARE(Control<QComboBox>(Dialog, "cbComprLevel")->currentIndex(), int{clNormal});
      QCOMPARE(Control<QComboBox>(Dialog, "cbComprLevel")->count(), 5);
      SelectInList(Dialog, {"a.txt"});
      Control<QComboBox>(Dialog, "cbComprLevel")->setCurrentIndex(Level);
      ClickTo(*Control<QCheckBox>(Dialog, "cbCryptFiles"), Crypt);
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnAdd"), Qt::LeftButton);
    });
    QVERIFY(Keys.AllUsed());
    QCOMPARE(int{Session().Archiver1.CompressionLevel()}, Level);
    QCOMPARE(Session().Archiver1.Options().Contains(oEncryptFiles), Crypt);
    QCOMPARE(Session().Archiver1.PathStorage(), psRelative);
    const TFileEntry* Entry = EntryNamed(Session().Archiver1, QStringLiteral("a.txt"));
    QVERIFY(Entry != nullptr);
    QCOMPARE(Entry->Size, std::int32_t(kText.size()));
    QCOMPARE(Entry->Flags.Contains(efEncrypted), Crypt);
    if (Level == clNone)
      QVERIFY2(Entry->CompressedSize >= Entry->Size, qPrintable(QString::number(Entry->CompressedSize)));
    else
      QVERIFY2(Entry->CompressedSize < Entry->Size / 4, qPrintable(QString::number(Entry->CompressedSize)));
    // The next use of the dialog starts from the choices taken.
    Add([&](desktop::TAdd& Dialog) {
      QCOMPARE(Control<QComboBox>(Dialog, "cbComprLevel")->currentIndex(), Level);
      QCOMPARE(Control<QCheckBox>(Dialog, "cbCryptFiles")->isChecked(), Crypt);
    });
  }

  // Cancel, by the button or the Escape key, leaves the box's bytes and the
  // component's settings as they were, whatever was chosen before.
  void CancelChangesNothing_data() {
    QTest::addColumn<bool>("EscapeKey");
    QTest::newRow("cancel button") << false;
    QTest::newRow("Escape key") << true;
  }
  void CancelChangesNothing() {
    QFETCH(bool, EscapeKey);
    TMain& Main = Open({"photos\\old.txt"});
    Main.GoToTypedPath(QStringLiteral("压缩箱\\photos\\"));
    Session().Archiver1.SetPathStorage(psNone);
    const TOptions Options = Session().Archiver1.Options();
    const QByteArray Box = Content(Session().ExeDir + QStringLiteral("Tavelin.dat"));
    Program().Add.AddToCurrentFolder = false;
    Add([&](desktop::TAdd& Dialog) {
      SelectInList(Dialog, {"a.txt", "pics"});
      Control<QComboBox>(Dialog, "cbComprLevel")->setCurrentIndex(clNone);
      ClickTo(*Control<QCheckBox>(Dialog, "cbCryptFiles"), true);
      Control<QCheckBox>(Dialog, "cbAddToCurrentFolder")->setChecked(true);
      if (EscapeKey)
        QTest::keyClick(Control<QListView>(Dialog, "lvFiles"), Qt::Key_Escape);
      else
        QTest::mouseClick(Control<QPushButton>(Dialog, "btnCancel"), Qt::LeftButton);
      QVERIFY(!Dialog.isVisible());
    });
    QCOMPARE(Content(Session().ExeDir + QStringLiteral("Tavelin.dat")), Box);
    QCOMPARE(StoredNames(Session().Archiver1), QStringList{"photos\\old.txt"});
    QCOMPARE(Session().Archiver1.Options(), Options);
    QCOMPARE(Session().Archiver1.CompressionLevel(), clNormal);
    QCOMPARE(Session().Archiver1.PathStorage(), psNone);
    QVERIFY(!Program().Add.AddToCurrentFolder);
  }

  // An add that left the current folder out (its hidden carrier cleared)
  // files at the box root; a later drop still files under the folder on show.
  void ALaterDropFilesUnderTheCurrentFolderAgain() {
    TMain& Main = Open({"photos\\old.txt"});
    Main.GoToTypedPath(QStringLiteral("压缩箱\\photos\\"));
    Add([&](desktop::TAdd& Dialog) {
      QVERIFY(!Control<QCheckBox>(Dialog, "cbAddToCurrentFolder")->isVisible());
      QVERIFY(Control<QCheckBox>(Dialog, "cbAddToCurrentFolder")->isChecked());
      Control<QCheckBox>(Dialog, "cbAddToCurrentFolder")->setChecked(false);
      SelectInList(Dialog, {"a.txt"});
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnAdd"), Qt::LeftButton);
    });
    QVERIFY(!Program().Add.AddToCurrentFolder);
    QVERIFY(DropOn(Main, *UrlData({Source(QStringLiteral("b.txt"))})));
    QCOMPARE(StoredNames(Session().Archiver1), (QStringList{"a.txt", "photos\\b.txt", "photos\\old.txt"}));
  }

  // From the drive view the command opens the box first: the files go to
  // the box folder that was on show when the box was left.
  void FromTheDriveViewTheBoxOpensFirst() {
    TMain& Main = Open({"photos\\old.txt"});
    Main.GoToTypedPath(QStringLiteral("压缩箱\\photos\\"));
    Main.LeaveBox();
    QTRY_VERIFY(Session().Archiver1.FileName().empty());
    Add([&](desktop::TAdd& Dialog) {
      QVERIFY(Main.InBoxView());
      SelectInList(Dialog, {"a.txt"});
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnAdd"), Qt::LeftButton);
    });
    QCOMPARE(StoredInBox(Session()), (QStringList{"photos\\a.txt", "photos\\old.txt"}));
  }

  // The new-folder button makes 新建文件夹 in the shown folder, numbered when
  // the name is taken, and selects it; a double-click enters a folder, the
  // parent button and the folder combo go up. Nothing is added on cancel.
  void TheFolderButtonsBrowse() {
    Open({"old.txt"});
    const QString Sources = FSources->path();
    Add([&](desktop::TAdd& Dialog) {
      QCOMPARE(Dialog.ShownFolder(), Sources);
      for (const QString& Name : {QStringLiteral("新建文件夹"), QStringLiteral("新建文件夹 (2)")}) {
        QTest::mouseClick(Control<QAbstractButton>(Dialog, "btnNewFolder"), Qt::LeftButton);
        QVERIFY(QFileInfo(QDir(Sources).filePath(Name)).isDir());
        const QModelIndex Made = RowNamed(Dialog, Name);
        QCOMPARE(Control<QListView>(Dialog, "lvFiles")->currentIndex(), Made);
        QCOMPARE(Dialog.SelectedPaths(), QStringList{QDir(Sources).filePath(Name)});
      }
      const QModelIndex Pics = RowNamed(Dialog, QStringLiteral("pics"));
      DoubleClick(*Control<QListView>(Dialog, "lvFiles"), Pics);
      QCOMPARE(Dialog.ShownFolder(), Sources + QStringLiteral("/pics"));
      QCOMPARE(Control<QComboBox>(Dialog, "cbFolders")->currentText(), Sources + QStringLiteral("/pics"));
      (void)RowNamed(Dialog, QStringLiteral("x"));
      QTest::mouseClick(Control<QToolButton>(Dialog, "btnParent"), Qt::LeftButton);
      QCOMPARE(Dialog.ShownFolder(), Sources);
      // The combo lists the folders above the shown one: up one is its parent.
      QTest::keyClick(Control<QComboBox>(Dialog, "cbFolders"), Qt::Key_Up);
      QCOMPARE(Dialog.ShownFolder(), QFileInfo(Sources).absolutePath());
      QTest::mouseClick(Control<QPushButton>(Dialog, "btnCancel"), Qt::LeftButton);
    });
    QCOMPARE(StoredNames(Session().Archiver1), QStringList{"old.txt"});
    // The dialog comes back to the folder it showed last.
    Add([&](desktop::TAdd& Dialog) { QCOMPARE(Dialog.ShownFolder(), QFileInfo(Sources).absolutePath()); });
  }

  // A folder that cannot be made is named with the cause; the dialog stays,
  // and shows the nearest folder still there when it comes back.
  void ANewFolderThatCannotBeMadeIsReported() {
    Open({"old.txt"});
    const QString Gone = FSources->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(Gone));
    Program().AddDialog.Dialog().ShowFolder(Gone);
    const TMessageBoxRecorder Answers;
    Add([&](desktop::TAdd& Dialog) {
      // The shown folder became a file meanwhile.
      QVERIFY(QDir(Gone).removeRecursively());
      QVERIFY(QFile(Gone).open(QIODevice::WriteOnly));
      QTest::mouseClick(Control<QAbstractButton>(Dialog, "btnNewFolder"), Qt::LeftButton);
      QVERIFY(Dialog.isVisible());
    });
    QCOMPARE(Answers.Shown.size(), 2);
    QCOMPARE(Answers.Shown.at(0), QStringLiteral("提示"));
    QVERIFY2(Answers.Shown.at(1).startsWith(QStringLiteral("文件夹不存在或未能成功创建!\n") + Gone +
                                            QStringLiteral("/新建文件夹: ")),
             qPrintable(Answers.Shown.at(1)));
    // Its next showing falls back to the nearest folder still there.
    Add([&](desktop::TAdd& Dialog) { QCOMPARE(Dialog.ShownFolder(), FSources->path()); });
  }

  // The box decides what may change: no level in a box that stores its
  // blocks as they are, no encryption choice in a box encrypted as a whole.
  void TheBoxDecidesWhatMayChange_data() {
    QTest::addColumn<bool>("Compressed");
    QTest::addColumn<bool>("CryptedWhole");
    QTest::newRow("compressed box") << true << false;
    QTest::newRow("stored box") << false << false;
    QTest::newRow("box encrypted whole") << true << true;
  }
  void TheBoxDecidesWhatMayChange() {
    QFETCH(bool, Compressed);
    QFETCH(bool, CryptedWhole);
    TMain& Main = BuildProgram().Windows.Main;
    ShowTheSources();
    TOptions Options = Session().Archiver1.Options();
    Session().Archiver1.SetOptions(Options.Set(oCompress, Compressed).Set(oCrypt, CryptedWhole));
    {
      const TAnswers Keys(CryptedWhole ? QStringList{"secretkey9", "secretkey9"} : QStringList{});
      QVERIFY(Main.OpenBox());
      QVERIFY(Keys.AllUsed());
    }
    Windows().Start();
    Add([&](desktop::TAdd& Dialog) {
      QCOMPARE(Control<QComboBox>(Dialog, "cbComprLevel")->isEnabled(), Compressed);
      QCOMPARE(Control<QCheckBox>(Dialog, "cbCryptFiles")->isEnabled(), !CryptedWhole);
    });
  }

  // While an add runs the command is refused with the busy message, and no
  // dialog opens.
  void BusyRefusesTheDialog() {
    TMain& Main = Open({"old.txt"});
    const TMessageBoxRecorder Answers;
    bool Shown = false;
    TEntryEvent Listed = Session().Archiver1.OnFileAdded;
    bool Sent = false;
    Session().Archiver1.OnFileAdded = [&](TArchiverRoot& Sender, const TFileEntry& Entry) {
      if (!Sent) {
        Sent = true;
        QTimer::singleShot(0, &Program().AddDialog.Dialog(), [&] {
          Shown = Program().AddDialog.Dialog().isVisible();
          Program().AddDialog.Dialog().reject();
        });
        Control<QAction>(Main, "ACAdd")->trigger();
      }
      Listed(Sender, Entry);
    };
    QVERIFY(DropOn(Main, *UrlData({Source(QStringLiteral("a.txt"))})));
    QVERIFY(Sent);
    QTRY_VERIFY(!Session().Archiver1.IsBusy());
    QCOMPARE(Answers.Shown, (QStringList{"提示", TextById(738)}));
    QVERIFY(!Shown);
    QCOMPARE(StoredNames(Session().Archiver1), (QStringList{"a.txt", "old.txt"}));
  }

 private:
  // The program as started, with its box holding Names; the Add dialog
  // shows the files to add.
  TMain& Open(const std::vector<std::string>& Names) {
    StartWithBox(Names);
    ShowTheSources();
    return Main();
  }

  void ShowTheSources() { Program().AddDialog.Dialog().ShowFolder(FSources->path()); }

  QString Source(const QString& Name) const { return FSources->filePath(Name); }

  // Runs the command through its action, with Steps played on the dialog
  // once it is on screen.
  void Add(const std::function<void(desktop::TAdd&)>& Steps) {
    desktop::TAdd& Dialog = Program().AddDialog.Dialog();
    bool Played = false;
    QTimer::singleShot(0, &Dialog, [&] {
      Played = true;
      Steps(Dialog);
      // A failed step leaves the dialog open: close it so the test ends.
      if (Dialog.isVisible()) Dialog.reject();
    });
    Control<QAction>(Main(), "ACAdd")->trigger();
    QVERIFY(Played);
  }

  std::optional<QTemporaryDir> FSources;
};

QTEST_MAIN(TAddDialogTest)
#include "add_dialog_test.moc"
