// Dragging out of the box list, with the drag's data asked for directly as a
// drop target would: what the list names while the pointer moves (nothing
// written) and what the drop extracts, that the copies go with the box, that
// a damaged entry gives the target a valid, empty list, and that the key of
// an encrypted entry is asked before the drag, never inside it.
#include <QRandomGenerator>
#include <QUrl>
#include <QtTest>

#include <fstream>

#include "desktop/program_fixture.h"
#include "support/dialogs.h"
#include "support/temp_files.h"
#include "windows/box_list_rows.h"
#include "windows/disk_files.h"
#include "windows/form_control.h"
#include "windows/key_prompt_answers.h"
#include "windows/message_box_answer.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// Incompressible, so that its bytes stand in the box as they are.
std::string RandomBytes(int Size) {
  std::string Bytes(static_cast<std::size_t>(Size), '\0');
  for (char& Byte : Bytes) Byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
  return Bytes;
}

// A folder, a sibling whose name starts with the same letter, and a file at
// the root; each file with its own content.
const TBoxFiles& Box() {
  static const TBoxFiles Files = {{"a\\b\\c.txt", "deep " + RandomBytes(3000)},
                                  {"a\\x.txt", "x"},
                                  {"ab\\d.txt", "d"},
                                  {"e.txt", RandomBytes(70000)}};
  return Files;
}

QByteArray StoredContent(const QString& Relative) {
  QString StoredName = Relative;
  StoredName.replace(u'/', u'\\');
  for (const auto& [Name, Content] : Box())
    if (QString::fromStdString(Name) == StoredName) return QByteArray::fromStdString(Content);
  return "(not in the box)";
}

// What the drags left in the private temporary folder.
QStringList DragFolders() {
  return QDir(QString::fromStdString(PrivateTempFolder())).entryList({QStringLiteral("drag-*")}, QDir::Dirs);
}

// Spoils the bytes of the box that hold the middle of Content.
void Damage(const QString& BoxFile, const std::string& Content) {
  QFile File(BoxFile);
  QVERIFY(File.open(QIODevice::ReadWrite));
  QByteArray Bytes = File.readAll();
  const qsizetype At = Bytes.indexOf(QByteArray::fromStdString(Content.substr(Content.size() / 2, 64)));
  QVERIFY(At > 0);
  for (qsizetype I = At; I < At + 64; ++I) Bytes[I] = static_cast<char>(~Bytes[I]);
  QVERIFY(File.seek(0) && File.write(Bytes) == Bytes.size());
}

const std::string kKey = "a key of the test";

// Writes Tavelin.dat into Folder holding Files, encrypted with kKey.
void WriteEncryptedBox(const QString& Folder, const TBoxFiles& Files) {
  TArchiver Writer;
  Writer.SetFileName((Folder + QStringLiteral("/Tavelin.dat")).toStdString());
  Writer.SetOptions(TOptions(Writer.Options()).Include(oEncryptFiles));
  Writer.OnEnterCryptKey = [](TArchiverRoot&, std::string& Key) { Key = kKey; };
  QVERIFY(QDir(Folder).mkpath(QStringLiteral("source")));
  std::vector<std::string> Sources;
  for (const auto& [Name, Content] : Files) {
    Sources.push_back((Folder + QStringLiteral("/source/")).toStdString() + Name);
    std::ofstream(Sources.back(), std::ios::binary) << Content;
  }
  QVERIFY(Writer.AddFiles(Sources));
  QVERIFY(QDir(Folder + QStringLiteral("/source")).removeRecursively());
}

// Counts the children Watched gets while it lives.
class TChildCounter : public QObject {
 public:
  explicit TChildCounter(QObject& Watched) { Watched.installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject* /*Watched*/, QEvent* Event) override {
    if (Event->type() == QEvent::ChildAdded) ++Count;
    return false;
  }
};

}  // namespace

class TDragOutTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpProgram(); }
  void init() { SetUpTest(); }
  void cleanup() {
    StopProgram();
    QVERIFY(DragFolders().isEmpty());
  }

  // While the pointer moves the list names the dragged rows in the drag's
  // folder and nothing is written; the drop extracts exactly their files
  // there, byte for byte, with their stored folders.
  void AskingForTheListExtractsTheDraggedItems_data() {
    QTest::addColumn<QString>("BoxFolder");
    QTest::addColumn<QStringList>("Selected");
    QTest::addColumn<QStringList>("Listed");
    QTest::addColumn<QStringList>("Extracted");
    QTest::newRow("a file in a folder") << "压缩箱\\a\\b\\" << QStringList{"c.txt"} << QStringList{"a/b/c.txt"}
                                        << QStringList{"a/b/c.txt"};
    QTest::newRow("a folder takes what lies below it, not its sibling")
        << "压缩箱\\" << QStringList{"a"} << QStringList{"a"} << QStringList{"a/b/c.txt", "a/x.txt"};
    QTest::newRow("a folder and a file") << "压缩箱\\" << QStringList{"ab", "e.txt"} << QStringList{"ab", "e.txt"}
                                         << QStringList{"ab/d.txt", "e.txt"};
  }

  void AskingForTheListExtractsTheDraggedItems() {
    QFETCH(QString, BoxFolder);
    QFETCH(QStringList, Selected);
    QFETCH(QStringList, Listed);
    QFETCH(QStringList, Extracted);
    TMain& Main = Open();
    Main.GoToTypedPath(BoxFolder);
    SelectRows(Main, Selected);
    const TOptions Options = Session().Archiver1.Options();

    const std::unique_ptr<desktop::TDragOutData> Data = Program().DragOut.DragData();
    QVERIFY(Data->hasUrls());
    const QList<QUrl> Urls = Data->urls();
    QVERIFY(DragFolders().isEmpty());
    QVERIFY(Data->Drop());
    QCOMPARE(Data->urls(), Urls);
    QCOMPARE(Program().DragOut.TempCleanupList().size(), 1);
    const QString Folder = Program().DragOut.TempCleanupList().first();
    QVERIFY(Folder.startsWith(QString::fromStdString(PrivateTempFolder())));
    QStringList Names;
    for (const QUrl& Url : Urls) Names << Url.toLocalFile().mid(Folder.size());
    QCOMPARE(Names, Listed);
    QCOMPARE(FilesBelow(Folder), Extracted);
    for (const QString& File : Extracted) QCOMPARE(Content(Folder + File), StoredContent(File));

    // A second drop of the same drag gets the same list, without a second extraction.
    QVERIFY(Data->Drop());
    QCOMPARE(Data->urls(), Urls);
    QCOMPARE(DragFolders().size(), 1);
    // The component's settings are as the drag found them.
    QCOMPARE(Session().Archiver1.RestoreAction(), raAsk);
    QCOMPARE(Session().Archiver1.Options(), Options);

    Main.LeaveBox();
    QVERIFY(!QFileInfo::exists(Folder));
    QVERIFY(Program().DragOut.TempCleanupList().isEmpty());
    QVERIFY(DragFolders().isEmpty());
  }

  // The URLs name what the extraction wrote: a stored name that climbs out
  // ("up\..\..\evil.txt") is refused by the extraction and gets no URL,
  // where one spelled from the name pointed outside the drag's folder.
  void TheListNamesOnlyWhatWasWritten_data() {
    QTest::addColumn<QString>("BoxFolder");
    QTest::addColumn<QStringList>("Selected");
    QTest::addColumn<QStringList>("Listed");
    QTest::newRow("a file whose name climbs") << "压缩箱\\up\\..\\..\\" << QStringList{"evil.txt"} << QStringList{};
    QTest::newRow("a folder with such a name below it") << "压缩箱\\" << QStringList{"up"} << QStringList{"up"};
    QTest::newRow("a file beside it") << "压缩箱\\up\\" << QStringList{"kept.txt"} << QStringList{"up/kept.txt"};
  }

  void TheListNamesOnlyWhatWasWritten() {
    QFETCH(QString, BoxFolder);
    QFETCH(QStringList, Selected);
    QFETCH(QStringList, Listed);
    WriteBoxOfContents(Exe(), {{"up\\..\\..\\evil.txt", "evil"}, {"up\\kept.txt", "kept"}});
    TMain& Main = StartProgram();
    Main.GoToTypedPath(BoxFolder);
    SelectRows(Main, Selected);
    // The refused file is passed over, as a user who goes on after its error would.
    Session().Archiver1.SetErrorAction(eaContinue);

    const std::unique_ptr<desktop::TDragOutData> Data = Program().DragOut.DragData();
    QVERIFY(Data->Drop());
    const QList<QUrl> Urls = Data->urls();
    const QString Folder = Program().DragOut.TempCleanupList().value(0);
    QStringList Names;
    for (const QUrl& Url : Urls) {
      QVERIFY2(QFileInfo::exists(Url.toLocalFile()), qPrintable(Url.toString()));
      Names << QDir::cleanPath(Url.toLocalFile()).mid(Folder.size());
    }
    QCOMPARE(Names, Listed);
  }

  // Requests while the pointer moves write nothing, and a drag that ends
  // without a drop leaves nothing; once the box has closed, a drop no
  // longer points into the box.
  void NothingIsWrittenBeforeTheDrop() {
    TMain& Main = Open();
    SelectRows(Main, {"a", "e.txt"});
    std::unique_ptr<desktop::TDragOutData> Data = Program().DragOut.DragData();
    QCOMPARE(Data->formats(), QStringList{"text/uri-list"});
    for (int Request = 0; Request < 3; ++Request) QCOMPARE(Data->urls().size(), 2);
    Data.reset();
    QVERIFY(DragFolders().isEmpty());

    Data = Program().DragOut.DragData();
    Main.LeaveBox();
    QVERIFY(Main.OpenBox());
    QVERIFY(!Data->Drop());
    QVERIFY(Data->urls().isEmpty());
    QVERIFY(DragFolders().isEmpty());
  }

  // A damaged entry: the drop fails, the target gets a valid, empty list (a
  // file manager crashed on a refused one), nothing stays behind, the error
  // reaches the user once the drag is over, with no question inside it, and
  // the Extract dialog's next extraction takes what it chose.
  void ADamagedEntryGivesTheTargetAnEmptyList() {
    WriteBoxOfContents(Exe(), Box());
    Damage(ExeFile(QStringLiteral("Tavelin.dat")), Box().back().second);
    TMain& Main = StartProgram();
    SelectRows(Main, {"a", "e.txt"});
    TMessageBoxRecorder Answers;
    const std::unique_ptr<desktop::TDragOutData> Data = Program().DragOut.DragData();
    QVERIFY(!Data->Drop());
    QVERIFY(Answers.Shown.isEmpty());
    QVERIFY(!Data->data(QStringLiteral("text/uri-list")).isEmpty());
    QVERIFY(Data->urls().isEmpty());
    QVERIFY(DragFolders().isEmpty());
    QVERIFY(Program().DragOut.TempCleanupList().isEmpty());
    // One message (its caption and text), naming the damaged file.
    QTRY_COMPARE(Answers.Shown.size(), 2);
    QVERIFY2(Answers.Shown.last().contains(QStringLiteral("e.txt")), qPrintable(Answers.Shown.last()));
    QCOMPARE(Session().Archiver1.RestoreAction(), raAsk);
    QCOMPARE(Session().Archiver1.ErrorAction(), eaAsk);

    SelectRows(Main, {"a"});
    const QString Later = ExeFile(QStringLiteral("later"));
    QVERIFY(QDir().mkpath(Later));
    Session().Archiver1.SetExtractPath(Later.toStdString());
    QVERIFY(Program().Extract.ExtractEntries(Main.SelectedEntries()));
    QCOMPARE(FilesBelow(Later), (QStringList{"a/b/c.txt", "a/x.txt"}));
  }

  // The key of an encrypted entry comes with the drag: the drop writes the
  // plain file without a prompt. A drag that needs it asks before it begins,
  // and a cancelled prompt starts no drag.
  void AnEncryptedEntryTakesTheKeyGivenBeforeTheDrag() {
    const std::string Secret = "secret " + RandomBytes(5000);
    WriteEncryptedBox(Exe(), {{"secret.bin", Secret}});
    TMain& Main = StartProgram();
    SelectRows(Main, {"secret.bin"});
    TAnswers Answers({kCancel});
    const std::unique_ptr<desktop::TDragOutData> Data = Program().DragOut.DragData(kKey);
    QVERIFY(Data->Drop());
    QVERIFY(Answers.Seen.isEmpty());
    QCOMPARE(Data->urls().size(), 1);
    QCOMPARE(Content(Data->urls().first().toLocalFile()), QByteArray::fromStdString(Secret));

    TChildCounter Drags(Program().DragOut);
    Program().DragOut.StartDrag();
    QCOMPARE(Answers.Seen.size(), 1);
    QCOMPARE(Drags.Count, 0);
  }

  // A drag starts on a move of more than 10 pixels, across or down, after a
  // press of the left button alone on a row, and only with a selection.
  void ADragStartsAfterAPressAndAMoveOfMoreThanTenPixels_data() {
    QTest::addColumn<QStringList>("Selected");
    QTest::addColumn<int>("PressRow");
    QTest::addColumn<Qt::KeyboardModifiers>("Modifiers");
    QTest::addColumn<QPoint>("Move");
    QTest::addColumn<bool>("Starts");
    const QStringList File{"e.txt"};
    QTest::newRow("11 across") << File << 2 << Qt::KeyboardModifiers() << QPoint(11, 0) << true;
    QTest::newRow("11 up") << File << 2 << Qt::KeyboardModifiers() << QPoint(0, -11) << true;
    QTest::newRow("10 across and down") << File << 2 << Qt::KeyboardModifiers() << QPoint(10, 10) << false;
    QTest::newRow("Shift held") << File << 2 << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPoint(30, 0) << false;
    QTest::newRow("Ctrl held") << File << 2 << Qt::KeyboardModifiers(Qt::ControlModifier) << QPoint(30, 0) << false;
    QTest::newRow("a press beside the rows")
        << QStringList() << -1 << Qt::KeyboardModifiers() << QPoint(30, 0) << false;
  }

  void ADragStartsAfterAPressAndAMoveOfMoreThanTenPixels() {
    QFETCH(QStringList, Selected);
    QFETCH(int, PressRow);
    QFETCH(Qt::KeyboardModifiers, Modifiers);
    QFETCH(QPoint, Move);
    QFETCH(bool, Starts);
    TMain& Main = Open();
    Main.SetViewStyle(TViewStyle::Details);
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    SelectRows(Main, Selected);
    QAbstractItemView* List = Control<zindora::desktop::TStyledView>(Main, "lbView")->CurrentView();
    const QRect LastRow = List->visualRect(Main.BoxModel().index(Main.BoxModel().rowCount() - 1, 0));
    const QPoint Press = PressRow >= 0 ? List->visualRect(Main.BoxModel().index(PressRow, 0)).center()
                                       : LastRow.center() + QPoint(0, 3 * LastRow.height());
    // Each drag is a child of the drag-out while it runs; off screen it ends at once.
    TChildCounter Drags(Program().DragOut);
    QTest::mousePress(List->viewport(), Qt::LeftButton, Modifiers, Press);
    QMouseEvent Moved(QEvent::MouseMove, Press + Move, List->viewport()->mapToGlobal(Press + Move), Qt::NoButton,
                      Qt::LeftButton, Modifiers);
    QApplication::sendEvent(List->viewport(), &Moved);
    QTest::mouseRelease(List->viewport(), Qt::LeftButton, Modifiers, Press + Move);
    QCOMPARE(Drags.Count, Starts ? 1 : 0);
    QVERIFY(DragFolders().isEmpty());
  }

 private:
  // The program as started, on a box holding Box().
  TMain& Open() {
    WriteBoxOfContents(Exe(), Box());
    return StartProgram();
  }
};

QTEST_MAIN(TDragOutTest)
#include "drag_out_test.moc"
