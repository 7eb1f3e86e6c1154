// Moving through the box and the drive with the keyboard and the mouse, in
// the program as main() builds it, shown and active: keys go to the widget
// that has the focus, clicks to the row's place in the list.
#include <QAbstractProxyModel>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <string>
#include <vector>

#include "desktop/box_adding.h"
#include "desktop/program_fixture.h"
#include "lists/drive_view.h"
#include "windows/box_files.h"
#include "windows/file_dialog_answer.h"
#include "windows/form_control.h"
#include "windows/item_clicks.h"
#include "windows/message_box_answer.h"

using namespace zindora;

namespace {

// Presses Key on whatever has the keyboard focus, as a person does.
void Press(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QWidget* Focus = QApplication::focusWidget();
  QVERIFY2(Focus != nullptr, "nothing has the keyboard focus");
  QTest::keyClick(Focus, static_cast<Qt::Key>(Key), Modifiers);
}

// Clicks into the path box and types Text over what it shows, as a person does.
void TypeIntoPathBox(QComboBox& PathBox, const QString& Text) {
  QTest::mouseClick(PathBox.lineEdit(), Qt::LeftButton);
  Press(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), Text);
}

// Picks the history entry Text from the path box's drop-down list with the mouse.
void PickFromHistory(QComboBox& PathBox, const QString& Text) {
  const int Entry = PathBox.findText(Text, Qt::MatchExactly);
  QVERIFY2(Entry >= 0, qPrintable(Text));
  PathBox.showPopup();
  QAbstractItemView& Popup = *PathBox.view();
  QVERIFY(QTest::qWaitForWindowExposed(Popup.window()));
  const QModelIndex Item = Popup.model()->index(Entry, 0);
  Popup.scrollTo(Item);
  QTest::mouseClick(Popup.viewport(), Qt::LeftButton, {}, Popup.visualRect(Item).center());
}

QStringList HistoryOf(const QComboBox& PathBox) {
  QStringList Entries;
  for (int Index = 0; Index < PathBox.count(); ++Index) Entries << PathBox.itemText(Index);
  return Entries;
}

void MakeFolder(const QString& Path) { QVERIFY(QDir().mkpath(Path)); }

void MakeFile(const QString& Path) {
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  File.write("content");
}

// The row of View's model (below its root) whose caption is Caption.
QModelIndex RowNamed(const QAbstractItemView& View, const QString& Caption) {
  const QAbstractItemModel& Model = *View.model();
  for (int Row = 0; Row < Model.rowCount(View.rootIndex()); ++Row)
    if (const QModelIndex Index = Model.index(Row, 0, View.rootIndex()); Index.data().toString() == Caption)
      return Index;
  return {};
}

QStringList CaptionsOf(const QAbstractItemView& View) {
  QStringList Captions;
  const QAbstractItemModel& Model = *View.model();
  for (int Row = 0; Row < Model.rowCount(View.rootIndex()); ++Row)
    Captions << Model.index(Row, 0, View.rootIndex()).data().toString();
  return Captions;
}

std::vector<std::string> FoldersWithAFileEach(int Count) {
  std::vector<std::string> Names;
  for (int Index = 0; Index < Count; ++Index)
    Names.push_back(QStringLiteral("d%1\\inside.txt").arg(Index, 2, 10, QChar(u'0')).toStdString());
  return Names;
}

}  // namespace

class TNavigationTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpProgram(); }
  void init() { SetUpTest(); }
  void cleanup() { StopProgram(); }

  // The folder's row lies past the rows of the folder entered: the decision
  // folder-or-file must be taken before the list shows the new folder.
  void EnteringTheLastFolder_data() {
    QTest::addColumn<int>("How");
    QTest::newRow("double-click") << 0;
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
  }
  void EnteringTheLastFolder() {
    QFETCH(int, How);
    WriteBox(Exe(), {"f1\\x.txt", "f2\\y.txt", "f3\\z.txt", "top.txt"});
    Start();
    QAbstractItemView& List = BoxList();
    const QModelIndex Folder = RowNamed(List, QStringLiteral("f3"));
    QVERIFY(Folder.row() >= 1);
    if (How == 0) {
      DoubleClick(List, Folder);
    } else {
      QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, List.visualRect(Folder).center());
      Press(How, How == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QCOMPARE(PathText(), QStringLiteral("压缩箱\\f3\\"));
    QCOMPARE(CaptionsOf(BoxList()), QStringList{"z.txt"});
  }

  // Enter in the path box takes the path as typed; a folder that is not
  // there is said once, and nothing else changes.
  void TypingAPathGoesThere_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<bool>("LongerVisited");  // the history holds "ab/"
    QTest::addColumn<QString>("Typed");       // below the program's folder
    QTest::addColumn<QString>("Reached");     // "" for the message
    for (const int Key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
      const char* KeyName = Key == Qt::Key_Return ? "Return" : "keypad Enter";
      QTest::addRow("a folder, %s", KeyName) << Key << false << "a"
                                             << "a";
      QTest::addRow("a folder with a separator after it, %s", KeyName) << Key << false << "a/"
                                                                       << "a";
      // Nothing completes the typed name from the history.
      QTest::addRow("a folder named like the start of a visited one, %s", KeyName) << Key << true << "a"
                                                                                   << "a";
      QTest::addRow("a missing folder, %s", KeyName) << Key << false << "missing"
                                                     << "";
    }
  }
  void TypingAPathGoesThere() {
    QFETCH(int, Key);
    QFETCH(bool, LongerVisited);
    QFETCH(QString, Typed);
    QFETCH(QString, Reached);
    MakeFolder(ExeFile("a"));
    MakeFolder(ExeFile("ab"));
    Start();
    QComboBox& PathBox = *Control<QComboBox>(Main(), "CBPath");
    if (LongerVisited) {
      TypeIntoPathBox(PathBox, ExeFile("ab"));
      Press(Key);
      QCOMPARE(Main().DriveFolder(), ExeFile("ab"));
      Main().GoToTypedPath(QStringLiteral("压缩箱\\"));
      QVERIFY(HistoryOf(PathBox).contains(ExeFile("ab/")));
    }
    const int HistoryBefore = PathBox.count();
    TMessageBoxRecorder Boxes;
    TypeIntoPathBox(PathBox, ExeFile(Typed));
    Press(Key, Key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::processEvents();
    if (Reached.isEmpty()) {
      QCOMPARE(Boxes.Shown,
               (QStringList{QStringLiteral("text 3040"), QStringLiteral("text 3042")}));  // 提示, 目录未找到！
      QVERIFY(Main().InBoxView());
      QCOMPARE(PathBox.count(), HistoryBefore);
    } else {
      QCOMPARE(Boxes.Shown, QStringList{});
      QVERIFY(!Main().InBoxView());
      QCOMPARE(Main().DriveFolder(), ExeFile(Reached));
      QCOMPARE(PathText(), ExeFile(Reached) + u'/');
    }
  }

  // A box path typed after the root goes there and stays there: the focus
  // going back to the list afterwards picks no history entry.
  void TypingABoxPathGoesThere() {
    WriteBox(Exe(), {"a\\b\\x.txt", "top.txt"});
    Start();
    QTest::mouseClick(Control<QComboBox>(Main(), "CBPath")->lineEdit(), Qt::LeftButton);
    Press(Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a\\b\\"));
    Press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    QTest::qWait(50);
    QCOMPARE(PathText(), QStringLiteral("压缩箱\\a\\b\\"));
    QCOMPARE(CaptionsOf(BoxList()), QStringList{"x.txt"});
  }

  // A pick from the drop-down list goes there; the arrow keys only bring
  // history entries into the box, for Enter to take.
  void TheHistoryListGoesWherePicked() {
    MakeFolder(ExeFile("a"));
    Start();
    QComboBox& PathBox = *Control<QComboBox>(Main(), "CBPath");
    TypeIntoPathBox(PathBox, ExeFile("a"));
    Press(Qt::Key_Return);
    QCOMPARE(Main().DriveFolder(), ExeFile("a"));

    PickFromHistory(PathBox, QStringLiteral("压缩箱\\"));
    QTRY_VERIFY(Main().InBoxView());
    QCOMPARE(PathText(), QStringLiteral("压缩箱\\"));

    PickFromHistory(PathBox, ExeFile("a/"));
    QTRY_VERIFY(!Main().InBoxView());
    QCOMPARE(Main().DriveFolder(), ExeFile("a"));

    QTest::mouseClick(PathBox.lineEdit(), Qt::LeftButton);
    const QStringList History = HistoryOf(PathBox);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_Up);
    QApplication::processEvents();
    QCOMPARE(Main().DriveFolder(), ExeFile("a"));
    QCOMPARE(HistoryOf(PathBox), History);
    const QString Chosen = PathText();
    QVERIFY2(History.contains(Chosen), qPrintable(Chosen));
  }

  // Drive folders read and are kept with "/", however they were reached;
  // box paths with "\"; one folder is one entry of the history.
  void OneFolderIsOneHistoryEntry() {
    MakeFolder(ExeFile("sub"));
    Start();
    QComboBox& PathBox = *Control<QComboBox>(Main(), "CBPath");
    QTest::mouseClick(Control<QToolButton>(Main(), "BtnInDiz"), Qt::LeftButton);
    QVERIFY(!Main().InBoxView());
    QCOMPARE(PathText(), Exe() + u'/');
    QAbstractItemView& Drive = *Control<zindora::desktop::TStyledView>(Main(), "DirView1")->CurrentView();
    QTRY_VERIFY(RowNamed(Drive, QStringLiteral("sub")).isValid());
    DoubleClick(Drive, RowNamed(Drive, QStringLiteral("sub")));
    QCOMPARE(Main().DriveFolder(), ExeFile("sub"));
    QCOMPARE(PathText(), ExeFile("sub/"));
    Press(Qt::Key_Backspace);
    QCOMPARE(PathText(), Exe() + u'/');
    // Up in the drive view, too, the keyboard goes on from the folder left.
    QCOMPARE(Drive.currentIndex().data().toString(), QStringLiteral("sub"));
    TypeIntoPathBox(PathBox, ExeFile("sub"));
    Press(Qt::Key_Return);
    QCOMPARE(PathText(), ExeFile("sub/"));
    Main().GoToTypedPath(QStringLiteral("压缩箱\\"));
    const QStringList History = HistoryOf(PathBox);
    QCOMPARE(History.count(ExeFile("sub/")), 1);
    QCOMPARE(History.count(Exe() + u'/'), 1);
    for (const QString& Entry : History)
      QVERIFY2(Entry.trimmed().isEmpty() || Entry.endsWith(Entry.startsWith(u'/') ? u'/' : u'\\'), qPrintable(Entry));
  }

  // After every listing and operation the keys still work in the list; going
  // up puts the keyboard on the folder just left.
  void TheKeyboardStaysInTheList() {
    WriteBox(Exe(), {"f1\\x.txt", "f2\\y.txt", "f3\\z.txt", "top.txt"});
    Start();
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    // Rows one below the other, for the arrow keys.
    Control<QAction>(Main(), "Details1")->trigger();
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    Press(Qt::Key_Home);
    Press(Qt::Key_Down);
    QCOMPARE(BoxList().currentIndex().data().toString(), QStringLiteral("f2"));
    Press(Qt::Key_Return);
    QCOMPARE(PathText(), QStringLiteral("压缩箱\\f2\\"));
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    Press(Qt::Key_Backspace);
    QCOMPARE(PathText(), QStringLiteral("压缩箱\\"));
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    QCOMPARE(BoxList().currentIndex().data().toString(), QStringLiteral("f2"));
    QCOMPARE(BoxList().selectionModel()->selectedRows().size(), 1);
    QCOMPARE(BoxList().selectionModel()->selectedRows().first().data().toString(), QStringLiteral("f2"));

    Press(Qt::Key_F5);
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    const QString Dropped = ExeFile("dropped.txt");
    MakeFile(Dropped);
    QVERIFY(DropOn(Main(), *UrlData({Dropped})));
    QTRY_COMPARE(CaptionsOf(BoxList()).count(QStringLiteral("dropped.txt")), 1);
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    QCOMPARE(BoxList().currentIndex().data().toString(), QStringLiteral("f2"));
    Press(Qt::Key_Down);
    QCOMPARE(BoxList().currentIndex().data().toString(), QStringLiteral("f3"));
  }

  // A folder entered again shows the place it was left at.
  void AFolderEnteredAgainKeepsItsScroll() {
    WriteBox(Exe(), FoldersWithAFileEach(60));
    Start();
    Control<QAction>(Main(), "Details1")->trigger();
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    Press(Qt::Key_End);
    for (int Step = 0; Step < 3; ++Step) Press(Qt::Key_Up);
    QCOMPARE(BoxList().currentIndex().data().toString(), QStringLiteral("d56"));
    const int Scrolled = BoxList().verticalScrollBar()->value();
    QVERIFY(Scrolled > 0);
    Press(Qt::Key_Return);
    QCOMPARE(PathText(), QStringLiteral("压缩箱\\d56\\"));
    QCOMPARE(BoxList().verticalScrollBar()->value(), 0);
    Press(Qt::Key_Backspace);
    QCOMPARE(BoxList().currentIndex().data().toString(), QStringLiteral("d56"));
    QCOMPARE(BoxList().verticalScrollBar()->value(), Scrolled);
    // And after an operation lists it again.
    Press(Qt::Key_F5);
    QCOMPARE(BoxList().verticalScrollBar()->value(), Scrolled);
  }

  void FoldersComeBeforeFiles() {
    WriteBox(Exe(), {"b.txt", "m\\x.txt", "z.txt", "c\\y.txt", "0.txt"});
    MakeFolder(ExeFile("k"));
    MakeFile(ExeFile("a.txt"));
    MakeFile(ExeFile("z.txt"));
    Start();
    QCOMPARE(CaptionsOf(BoxList()), (QStringList{"c", "m", "0.txt", "b.txt", "z.txt"}));
    QTest::mouseClick(Control<QToolButton>(Main(), "BtnInDiz"), Qt::LeftButton);
    QAbstractItemView& Drive = *Control<zindora::desktop::TStyledView>(Main(), "DirView1")->CurrentView();
    QTRY_COMPARE(CaptionsOf(Drive), (QStringList{"k", "a.txt", "z.txt"}));
  }

  // The Add dialog starts in the program's folder, beside the box; the box
  // is not offered to itself.
  void TheAddDialogDoesNotOfferTheBox() {
    MakeFile(ExeFile("notes.txt"));
    Start();
    QStringList Offered;
    QString Shown;
    QTimer::singleShot(0, &Program().AddDialog.Dialog(), [&] {
      desktop::TAdd& Dialog = Program().AddDialog.Dialog();
      Shown = Dialog.ShownFolder();
      QListView& List = *Control<QListView>(Dialog, "lvFiles");
      // The folder is read in the background: wait for both of its files.
      const auto* Proxy = qobject_cast<const QAbstractProxyModel*>(List.model());
      const QAbstractItemModel& Files = Proxy != nullptr ? *Proxy->sourceModel() : *List.model();
      const QModelIndex Folder = Proxy != nullptr ? Proxy->mapToSource(List.rootIndex()) : List.rootIndex();
      QVERIFY(QTest::qWaitFor([&] { return Files.rowCount(Folder) == 2; }));
      Offered = CaptionsOf(List);
      Dialog.reject();
    });
    QTest::mouseClick(Control<QToolButton>(Main(), "BtnAdd"), Qt::LeftButton);
    QCOMPARE(Shown, Exe());
    QCOMPARE(Offered, QStringList{"notes.txt"});
  }

  // Another archive's paths start with its own name, not with the box's.
  void AnotherArchiveShowsItsOwnName_data() {
    QTest::addColumn<bool>("FromCommandLine");
    QTest::newRow("opened with Ctrl+O") << false;
    QTest::newRow("named on the command line") << true;
  }
  void AnotherArchiveShowsItsOwnName() {
    QFETCH(bool, FromCommandLine);
    QTemporaryDir Elsewhere;
    WriteBox(Elsewhere.path(), {"a\\x.txt", "top.txt"});
    const QString Archive = Elsewhere.filePath("other.diz");
    QVERIFY(QFile::rename(Elsewhere.filePath("Tavelin.dat"), Archive));
    Start();
    if (FromCommandLine) {
      Main().OpenCommandLineArchive({QStringLiteral("zindora"), Archive});
    } else {
      QString Title;
      AnswerFileDialog(Archive, Title);
      Press(Qt::Key_O, Qt::ControlModifier);
    }
    QCOMPARE(PathText(), QStringLiteral("other.diz\\"));
    QCOMPARE(CaptionsOf(BoxList()), (QStringList{"a", "top.txt"}));
    // Back from the file dialog, the window manager activates the window again.
    Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Main()));
    QCOMPARE(QApplication::focusWidget(), &BoxList());
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    QCOMPARE(PathText(), QStringLiteral("other.diz\\a\\"));
    Press(Qt::Key_Backspace);
    QCOMPARE(PathText(), QStringLiteral("other.diz\\"));
    // Its paths can be typed too.
    TypeIntoPathBox(*Control<QComboBox>(Main(), "CBPath"), QStringLiteral("other.diz\\a\\"));
    Press(Qt::Key_Return);
    QCOMPARE(CaptionsOf(BoxList()), QStringList{"x.txt"});
    QCOMPARE(QString::fromStdString(Session().Archiver1.FileName()), Archive);
  }

 private:
  // Started as main() starts it, then shown and active, as after a
  // double-click on the floating window.
  void Start() {
    desktop::TMain& Main = StartProgram();
    Main.ShowMainWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Main));
  }
  QAbstractItemView& BoxList() { return *Control<zindora::desktop::TStyledView>(Main(), "lbView")->CurrentView(); }
  QString PathText() { return Control<QComboBox>(Main(), "CBPath")->currentText(); }
};

QTEST_MAIN(TNavigationTest)
#include "navigation_test.moc"
