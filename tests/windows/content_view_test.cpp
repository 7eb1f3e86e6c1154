// The box view's content over real boxes written by the engine: folders
// from stored paths, the rows and texts of a folder, sorting, the selection
// summary in a real list view, and the size and free-space texts.
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/archiver.h"
#include "lists/box_model.h"
#include "translation/size_text.h"
#include "translation/text_lookup.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// The few texts of the Chinese table these tests read.
void InstallChineseTexts() {
  // Static, so the lambda below can reach the table without capturing it, and the table stays
  // alive after this function returns.
  static const std::map<int, QString> Texts{
      {718, QStringLiteral("%d 个文件, %s")}, {723, QStringLiteral("%.0n Byte")},
      {724, QStringLiteral("%.0n Bytes")},    {725, QStringLiteral("%.0n Kb")},
      {726, QStringLiteral("%.0n Mb")},       {727, QStringLiteral("选择了 %d 个文件,原始大小: %s")},
      {742, QStringLiteral("文件名")},        {744, QStringLiteral("修改时间")},
      {745, QStringLiteral("大小(字节)")},    {746, QStringLiteral("压缩比")},
      {747, QStringLiteral("压缩后大小")},    {748, QStringLiteral("分割号")},
      {749, QStringLiteral("路径")},          {3030, QStringLiteral("闪存盘剩余空间：%sMB")}};
  // Any id missing from the table looks up to an empty QString.
  SetTextSource([](int Id) {
    const auto Found = Texts.find(Id);
    return Found == Texts.end() ? QString() : Found->second;
  });
}

// A stored name ending in "\." is an empty folder.
struct TStoredFile {
  std::string StoredName;
  // How many 'z' bytes the file gets; for an empty folder it is ignored.
  std::size_t Size;
  QDateTime Modified = {};  // the time of writing when not valid
  // For example, "void\\." stands for an empty folder named void.
  [[nodiscard]] bool IsEmptyFolder() const { return StoredName.ends_with("\\."); }
};

enum class TBoxKind { Plain, Solid };

// A box in a temporary folder, written by the engine with the given stored
// names, then opened the way the box program opens it, with the list model
// following the component.
class TBoxFixture {
 public:
  // Writes the box with one archiver and then opens it with another, so the listing comes only
  // from what was stored.
  explicit TBoxFixture(const std::vector<TStoredFile>& Files, TBoxKind Kind = TBoxKind::Plain,
                       TOptions ViewOptions = TOptions{oMaintainFileDirectory, oOpenSingleSegment}) {
    // The file name box.diz is also the caption the tests expect for the root folder.
    const std::string BoxName = (Folder.path() + QStringLiteral("/box.diz")).toStdString();
    {
      // The writer lives only in this block, so its work is over before Archiver opens the same
      // file below.
      TArchiver Writer;
      Writer.SetFileName(BoxName);
      Writer.SetOptions(
          Writer.Options().Set(oCreateSolidArchives, Kind == TBoxKind::Solid).Include(oIncludeStartingDirectory));
      // Stored names with drives or servers cannot come from POSIX paths:
      // each added file takes the name listed for it. An empty folder is
      // stored under its own name, so it is made with the name it stands for.
      std::map<std::string, std::string> StoredNameOf;
      // The keys are the source names f0, f1 and so on. at() throws for any name that is not among
      // them.
      Writer.OnAddFile = [&](TArchiverRoot&, TFileEntry& Entry, bool&) { Entry.Name = StoredNameOf.at(Entry.Name); };
      std::vector<std::string> Sources;
      for (std::size_t I = 0; I < Files.size(); ++I) {
        const std::string& Stored = Files[I].StoredName;
        if (Files[I].IsEmptyFolder()) {
          // Drops the trailing "\\.", so "void\\." makes a folder named void.
          Sources.push_back((Folder.path() + u'/').toStdString() + Stored.substr(0, Stored.size() - 2));
          std::filesystem::create_directory(Sources.back());
          continue;
        }
        // Numbered names keep backslashes and drive colons out of the real file names. The stored
        // name comes back through OnAddFile.
        const std::string Source = "f" + std::to_string(I);
        StoredNameOf[Source] = Stored;
        Sources.push_back((Folder.path() + u'/').toStdString() + Source);
        std::ofstream(Sources.back(), std::ios::binary) << std::string(Files[I].Size, 'z');
        if (Files[I].Modified.isValid()) {
          QFile Written(QString::fromStdString(Sources.back()));
          QVERIFY(Written.open(QIODevice::ReadWrite));
          // Setting the time on the written file gives the box a known modification time to store.
          QVERIFY(Written.setFileTime(Files[I].Modified, QFileDevice::FileModificationTime));
        }
      }
      // With no files there is nothing to add, so the box is only opened.
      if (Sources.empty()) {
        Writer.Open();
      } else if (!Writer.AddFiles(Sources)) {
        // QFAIL returns from the constructor, so the fixture is left half built, but the test has
        // already failed.
        QFAIL("the box could not be written");
      }
    }
    Archiver.SetFileName(BoxName);
    // The view options are ORed onto the defaults, so they can add options but never remove one.
    Archiver.SetOptions(TOptions::FromBits(kDefaultOptions.Bits() | ViewOptions.Bits()));
    // Listing events are hooked before Open, so the entries reported while the box opens reach the
    // model.
    Model.AttachListingEvents();
    Archiver.Open();
    Model.RelistCurrentFolder();  // the refresh that follows an opening
  }

  // Makes Folder current and lists it, as entering a folder item does.
  void Enter(TFolderNode* Node) {
    // QVERIFY returns from Enter on a null node, before it is dereferenced.
    QVERIFY(Node != nullptr);
    Model.Tree().Select(Node);
    Model.ListFolder(Node->FolderId());
  }

  [[nodiscard]] QStringList Column(int Column) const {
    QStringList Texts;
    for (int Row = 0; Row < Model.rowCount(); ++Row) Texts << Model.index(Row, Column).data().toString();
    return Texts;
  }

  QTemporaryDir Folder;
  TArchiver Archiver;
  // Model takes a reference to Archiver, so it must be declared after Archiver to be built after
  // it.
  TBoxModel Model{Archiver};
};

QStringList TopLevelTexts(const TFolderTree& Tree) {
  QStringList Texts;
  for (const auto& Node : Tree.TopLevel()) Texts << Node->Text();
  return Texts;
}

}  // namespace

class TContentViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallChineseTexts(); }

  void FolderIdsFromStoredNames_data() {
    QTest::addColumn<QStringList>("Names");
    QTest::addColumn<QList<int>>("Ids");
    QTest::addColumn<QStringList>("TopLevel");
    const QString Root = QStringLiteral("box.diz");
    QTest::newRow("root") << QStringList{"x.txt"} << QList<int>{1} << QStringList{Root};
    // Folder ids start at 2 after the root's 1. Here a gets 2, A matches it regardless of case, B
    // below it gets 3, and b matches B.
    QTest::newRow("case-insensitive folders") << QStringList{"a\\x.txt", "A\\y.txt", "a\\B\\z.txt", "A\\b\\w.txt"}
                                              << QList<int>{2, 2, 3, 3} << QStringList{Root};
    // C: becomes a second top-level node. C:h.txt sits in C: itself (2), C:\docs gets 3, DOCS
    // matches it, and docs under the root is new (4).
    QTest::newRow("drive beside the root") << QStringList{"C:\\docs\\f.txt", "c:\\DOCS\\g.txt", "C:h.txt", "docs\\i"}
                                           << QList<int>{3, 3, 2, 4} << QStringList{Root, "C:"};
    // srv is the top-level node (2) and share sits below it (3). d gets 4, SRV\Share matches 3,
    // and other gets 5.
    QTest::newRow("server and share") << QStringList{"\\\\srv\\share\\d\\f.txt", "\\\\SRV\\Share\\g.txt",
                                                     "\\\\srv\\other\\h.txt"}
                                      << QList<int>{4, 3, 5} << QStringList{Root, "srv"};
    // The leading separator is dropped (lead is 2). The expected 4 for all three a\b paths means
    // the blank before b and the doubled separator lead to the same folder.
    QTest::newRow("leading separator, blanks, doubled separator")
        << QStringList{"\\lead\\f.txt", "a\\ b\\f.txt", "a\\b\\g.txt", "a\\\\b\\h.txt"} << QList<int>{2, 4, 4, 4}
        << QStringList{Root};
  }

  void FolderIdsFromStoredNames() {
    QFETCH(QStringList, Names);
    QFETCH(QList<int>, Ids);
    QFETCH(QStringList, TopLevel);
    TFolderTree Tree;
    Tree.Clear(QStringLiteral("box.diz"));
    QList<int> Found;
    for (const QString& Name : Names) Found << Tree.FolderIdForPath(Name);
    QCOMPARE(Found, Ids);
    QCOMPARE(TopLevelTexts(Tree), TopLevel);
    QCOMPARE(Tree.Selected(), Tree.Root());

    // Clearing also restarts the numbering, so the first new folder gets 2 again.
    Tree.Clear(QStringLiteral("box.diz"));  // ids start again
    QCOMPARE(Tree.NextFolderId(), 2);
    QCOMPARE(Tree.FolderIdForPath(QStringLiteral("q\\x")), 2);
  }

  void FolderTreeWithoutArchive() {
    TFolderTree Tree;
    // With no box name there is no root: every path gives 1 and no folder is made.
    Tree.Clear(std::nullopt);
    QCOMPARE(Tree.Selected(), nullptr);
    QCOMPARE(Tree.FolderIdForPath(QStringLiteral("a\\x.txt")), 1);
    QCOMPARE(Tree.NextFolderId(), 1);
  }

  void BoxPathsAndFolderPaths() {
    TFolderTree Tree;
    Tree.Clear(QStringLiteral("压缩箱"));
    TFolderNode* Inner = Tree.NodeById(Tree.FolderIdForPath(QStringLiteral("a\\b\\x.txt")));
    QCOMPARE(TFolderTree::BoxPathText(*Tree.Root()), QStringLiteral("压缩箱"));
    // BoxPathText starts at the root caption and joins names with backslashes. PathBelowTop leaves
    // out the top node and ends with a separator, so a direct child of the top gives an empty
    // text.
    QCOMPARE(TFolderTree::BoxPathText(*Inner), QStringLiteral("压缩箱\\a\\b"));
    QCOMPARE(TFolderTree::PathBelowTop(*Inner), QStringLiteral("a\\"));
    QCOMPARE(TFolderTree::PathBelowTop(*Inner->Parent()), QString());
    // Unlike FolderIdForPath, ChildNamed matches case exactly.
    QCOMPARE(TFolderTree::ChildNamed(*Tree.Root(), QStringLiteral("A")), nullptr);
    QCOMPARE(TFolderTree::ChildNamed(*Tree.Root(), QStringLiteral("a")), Inner->Parent());

    TFolderNode* OnDrive = Tree.NodeById(Tree.FolderIdForPath(QStringLiteral("D:\\docs\\x.txt")));
    // A node under a drive starts its box path at the drive, not at the root caption.
    QCOMPARE(TFolderTree::BoxPathText(*OnDrive), QStringLiteral("D:\\docs"));
  }

  void ListsOneFolderForPathsThatDifferInCase() {
    TBoxFixture Box({{"a\\x.txt", 10}, {"A\\y.txt", 2000}, {"C:\\docs\\f.txt", 5}, {"top.txt", 1843}});
    QCOMPARE(TopLevelTexts(Box.Model.Tree()), (QStringList{"box.diz", "C:"}));
    // The drive's folder is not listed under the root.
    QCOMPARE(Box.Column(bcName), (QStringList{"a", "top.txt"}));
    QCOMPARE(Box.Model.IsFileRow(0), false);
    QCOMPARE(Box.Model.IsFileRow(1), true);
    QCOMPARE(Box.Model.index(1, bcSize).data().toString(), QStringLiteral("1,843"));
    QCOMPARE(Box.Model.index(1, bcSegment).data().toString(), QStringLiteral("1"));
    QVERIFY(Box.Model.index(1, bcRatio).data().toString().endsWith(u'%'));
    QCOMPARE(Box.Model.index(1, bcTime).data().toString().size(), 19);  // yyyy/MM/dd hh:mm:ss
    // top.txt was added fourth, so its file index is 3. Folder rows carry no index.
    QCOMPARE(Box.Model.index(1, bcName).data(TBoxModel::FileIndexRole).toInt(), 3);
    QVERIFY(!Box.Model.index(0, bcName).data(TBoxModel::FileIndexRole).isValid());

    Box.Enter(Box.Model.FolderNodeAt(0));
    QCOMPARE(Box.Column(bcName), (QStringList{"x.txt", "y.txt"}));
    // The path column keeps the case each entry was stored with.
    QCOMPARE(Box.Column(bcPath), (QStringList{"a\\", "A\\"}));
    QCOMPARE(Box.Column(bcSize), (QStringList{"10", "2,000"}));

    // Top-level node 1 is C:. Its only row is the docs folder, which lies directly in the top
    // node, so its path is empty.
    Box.Enter(Box.Model.Tree().TopLevel().at(1).get());
    QCOMPARE(Box.Column(bcName), QStringList{"docs"});
    QCOMPARE(Box.Column(bcPath), QStringList{""});
  }

  void AddedFilesJoinTheListInNameOrder() {
    TBoxFixture Box({{"m.txt", 1}});
    // processEvents lets the model handle what the archiver reported about the added files before
    // the rows are read.
    const auto Add = [&](const QStringList& Names) {
      std::vector<std::string> Sources;
      for (const QString& Name : Names) {
        Sources.push_back((Box.Folder.path() + u'/' + Name).toStdString());
        std::ofstream(Sources.back()) << "new";
      }
      QVERIFY(Box.Archiver.AddFiles(Sources));
      QCoreApplication::processEvents();
    };
    QTreeView View;
    View.setModel(&Box.Model);
    Add({"zeta.txt", "alpha.txt"});
    QCOMPARE(Box.Column(bcName), (QStringList{"alpha.txt", "m.txt", "zeta.txt"}));

    // Selects m.txt, which is at row 1 before b.txt is added.
    View.selectionModel()->select(Box.Model.index(1, bcName), QItemSelectionModel::Select);
    Add({"b.txt"});
    QCOMPARE(Box.Column(bcName), (QStringList{"alpha.txt", "b.txt", "m.txt", "zeta.txt"}));
    // One new row leaves the selection where it was.
    QCOMPARE(View.selectionModel()->selectedIndexes().value(0).data().toString(), QStringLiteral("m.txt"));
  }

  void SolidBoxShowsNoRatioAndSortsItsFilesAsEqual() {
    TBoxFixture Box({{"b.txt", 4000}, {"a.txt", 100}, {"d\\x", 1}}, TBoxKind::Solid);
    QCOMPARE(Box.Column(bcName), (QStringList{"d", "a.txt", "b.txt"}));
    // In a solid box, file rows show "-" for ratio and packed size, and folder rows stay empty.
    QCOMPARE(Box.Column(bcRatio), (QStringList{"", "-", "-"}));
    QCOMPARE(Box.Column(bcPacked), (QStringList{"", "-", "-"}));
    for (const int Key : {bcRatio, bcPacked}) {
      Box.Model.SortByKey(Key);  // descending: files keep their order, the folder goes last
      QCOMPARE(Box.Column(bcName), (QStringList{"a.txt", "b.txt", "d"}));
      Box.Model.SortByKey(Key);
      QCOMPARE(Box.Column(bcName), (QStringList{"d", "a.txt", "b.txt"}));
      // Relisting between keys gives each key's pair of sorts the same starting order.
      Box.Model.RelistCurrentFolder();
    }
  }

  // Deleting lists the box again from the start: the entries that stay
  // take new places in the list, and must not keep the folders of the
  // entries that had those places.
  void ListingAfterADeletionPlacesEntriesAfresh() {
    // The file indices follow the order of adding: a\x.txt 0, b\y.txt 1, z.txt 2, b\w.txt 3.
    TBoxFixture Box({{"a\\x.txt", 1}, {"b\\y.txt", 1}, {"z.txt", 1}, {"b\\w.txt", 1}});
    Box.Archiver.OnDeleteFile = [](TArchiverRoot&, const TFileEntry& Entry, bool& Accept) {
      Accept = Entry.Name == "b\\y.txt";
    };
    Box.Archiver.OnDeleteFileByIndex = [](TArchiverRoot&, std::int32_t, bool&) {};
    Box.Archiver.DeleteFiles();
    QCoreApplication::processEvents();
    Box.Model.RelistCurrentFolder();
    QCOMPARE(Box.Column(bcName), (QStringList{"a", "b", "z.txt"}));
    // Row 1 is folder b, which lies in the root.
    QCOMPARE(Box.Model.EntryFolderId(1), Box.Model.Tree().Root()->FolderId());
    Box.Enter(Box.Model.FolderNodeAt(1));
    QCOMPARE(Box.Column(bcName), QStringList{"w.txt"});
    // With b\y.txt gone, w.txt moves from index 3 down to 2.
    QCOMPARE(Box.Model.index(0, bcName).data(TBoxModel::FileIndexRole).toInt(), 2);
  }

  void EmptyFoldersAreListedAsFoldersOnlyWhenAsked_data() {
    QTest::addColumn<bool>("Shown");
    QTest::newRow("hidden") << false;
    QTest::newRow("shown") << true;
  }

  void EmptyFoldersAreListedAsFoldersOnlyWhenAsked() {
    QFETCH(bool, Shown);
    TBoxFixture Box({{"void\\.", 0}, {"f.txt", 1}}, TBoxKind::Plain,
                    TOptions{oMaintainFileDirectory, oOpenSingleSegment}.Set(oShowEmptyFolders, Shown));
    // Hidden, the component does not even report the entry, so its folder stays unknown.
    QCOMPARE(Box.Column(bcName), (Shown ? QStringList{"void", "f.txt"} : QStringList{"f.txt"}));
    if (!Shown) return;
    // The folder's row stands for the entry, which has no row of its own.
    Box.Enter(Box.Model.FolderNodeAt(0));
    QCOMPARE(Box.Model.rowCount(), 0);
  }

  void NothingIsListedWithoutTheComponentsFileList() {
    // Without oMaintainFileDirectory the component keeps no file list, so FileCount is 0 even
    // though the box holds two files.
    TBoxFixture Box({{"a\\x.txt", 1}, {"y.txt", 2}}, TBoxKind::Plain, TOptions{oEnumerateAfterOpen});
    QCOMPARE(Box.Archiver.FileCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(Box.Model.rowCount(), 0);
    // With no rows, the whole-list summary shows zero files and "0 Byte".
    QCOMPARE(Box.Model.SelectionSummary({}), QStringLiteral("0 个文件, 0 Byte"));
  }

  void ListingReportsItsShareDone() {
    const auto Reported = [](TBoxFixture& Box) {
      QList<int> Percentages;
      Box.Model.RelistCurrentFolder([&](int Percent) { Percentages << Percent; });
      return Percentages;
    };
    // Only the listed folder's entries are visited: b\c is not the root's.
    TBoxFixture Three({{"a", 1}, {"b\\c", 1}, {"d", 1}, {"e", 1}});
    // At the root, a, d and e are visited and report 0, 50 and 100; a single visited entry reports
    // only 0.
    QCOMPARE(Reported(Three), (QList<int>{0, 50, 100}));
    TBoxFixture One({{"a", 1}});
    QCOMPARE(Reported(One), QList<int>{0});
  }

  void ColumnCaptionsAndAlignments() {
    // An empty box is enough, because the headers do not depend on any rows.
    TBoxFixture Box({});
    QStringList Captions;
    for (int Column = 0; Column < bcCount; ++Column)
      Captions << Box.Model.headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(Captions, (QStringList{"文件名", "大小(字节)", "修改时间", "压缩比", "压缩后大小", "分割号", "路径"}));
    const auto Alignment = [&](int Column) {
      // Masks off the vertical flags, so only the horizontal alignment is compared.
      return Box.Model.headerData(Column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment::Int>() &
             Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(Alignment(bcName), Qt::AlignLeft);
    QCOMPARE(Alignment(bcSize), Qt::AlignRight);
    QCOMPARE(Alignment(bcTime), Qt::AlignHCenter);
  }

  void SortingBySizeTwiceReverses() {
    TBoxFixture Box({{"mid.txt", 500}, {"big.txt", 9000}, {"d1\\x", 1}, {"small.txt", 3}, {"d2\\y", 1}});
    // Listed folders first, each by name.
    QCOMPARE(Box.Column(bcName), (QStringList{"d1", "d2", "big.txt", "mid.txt", "small.txt"}));
    // A key's first sort is descending, and the folders go after the files.
    Box.Model.SortByKey(bcSize);
    QCOMPARE(Box.Column(bcName), (QStringList{"big.txt", "mid.txt", "small.txt", "d1", "d2"}));
    Box.Model.SortByKey(bcSize);
    QCOMPARE(Box.Column(bcName), (QStringList{"d1", "d2", "small.txt", "mid.txt", "big.txt"}));
    // Another key starts descending on its own.
    Box.Model.SortByKey(bcName);
    // Sorting by name places folders among the files rather than as a group.
    QCOMPARE(Box.Column(bcName), (QStringList{"small.txt", "mid.txt", "d2", "d1", "big.txt"}));
  }

  void TimesAreShownAndSortedToTheSecond() {
    // The seconds are 30, so a time cut to the minute would fail. The year holds 29 February, so
    // 400 days later is 2025/04/09.
    const QDateTime Noon(QDate(2024, 3, 5), QTime(12, 0, 30));
    TBoxFixture Box({{"early.txt", 1, Noon},
                     {"late.txt", 1, Noon.addDays(400)},
                     {"mid.txt", 1, Noon.addSecs(3600)},
                     {"d\\x", 1, Noon}});
    // Folder rows show no time.
    QCOMPARE(Box.Column(bcTime),
             (QStringList{"", "2024/03/05 12:00:30", "2025/04/09 12:00:30", "2024/03/05 13:00:30"}));
    Box.Model.SortByKey(bcTime);
    QCOMPARE(Box.Column(bcName), (QStringList{"late.txt", "mid.txt", "early.txt", "d"}));
    Box.Model.SortByKey(bcTime);
    QCOMPARE(Box.Column(bcName), (QStringList{"d", "early.txt", "mid.txt", "late.txt"}));
  }

  void SortingKeepsTheSelection() {
    TBoxFixture Box({{"a.txt", 1}, {"b.txt", 2}, {"c.txt", 3}});
    QTreeView View;
    View.setModel(&Box.Model);
    View.show();
    QVERIFY(QTest::qWaitForWindowExposed(&View));
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, View.visualRect(Box.Model.index(0, bcName)).center());
    Box.Model.SortByKey(bcSize);
    const QModelIndexList Selected = View.selectionModel()->selectedRows();
    QCOMPARE(Selected.size(), 1);
    QCOMPARE(Selected.front().data().toString(), QStringLiteral("a.txt"));
    // a.txt has the smallest size, so it moves to row 2 in the descending sort, and the selection
    // moves with it.
    QCOMPARE(Selected.front().row(), 2);
  }

  void SummaryOfTheListAndOfTheSelection() {
    TBoxFixture Empty({});
    QCOMPARE(Empty.Model.SelectionSummary({}), QStringLiteral("0 个文件, 0 Byte"));

    TBoxFixture Box({{"note.txt", 1843}, {"big.bin", 3 * 1024 * 1024}, {"d\\x", 7}});
    QTreeView View;
    View.setSelectionMode(QAbstractItemView::ExtendedSelection);
    View.setModel(&Box.Model);
    View.show();
    QVERIFY(QTest::qWaitForWindowExposed(&View));
    // With nothing selected, the summary covers the whole list: three rows, folder d among them.
    QCOMPARE(Box.Model.SelectionSummary(View.selectionModel()->selectedIndexes()), QStringLiteral("3 个文件, 3 Mb"));
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, View.visualRect(Box.Model.index(2, bcName)).center());
    // Rows are d, big.bin, note.txt, so row 2 is note.txt.
    QCOMPARE(Box.Model.index(2, bcName).data().toString(), QStringLiteral("note.txt"));
    // 1843 bytes is about 1.8 Kb and rounds up to 2 Kb.
    QCOMPARE(Box.Model.SelectionSummary(View.selectionModel()->selectedIndexes()),
             QStringLiteral("选择了 1 个文件,原始大小: 2 Kb"));
    // A folder counts as an item but adds no size.
    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      View.visualRect(Box.Model.index(0, bcName)).center());
    QCOMPARE(Box.Model.SelectionSummary(View.selectionModel()->selectedIndexes()),
             QStringLiteral("选择了 2 个文件,原始大小: 2 Kb"));
  }

  void SizeTexts_data() {
    QTest::addColumn<qint64>("Bytes");
    QTest::addColumn<QString>("Text");
    QTest::newRow("none") << qint64{0} << QStringLiteral("0 Byte");
    QTest::newRow("one") << qint64{1} << QStringLiteral("1 Byte");
    QTest::newRow("two") << qint64{2} << QStringLiteral("2 Bytes");
    QTest::newRow("grouped bytes") << qint64{1023} << QStringLiteral("1,023 Bytes");
    // Below 1024 the size is in bytes. Below 1048576 it is in Kb rounded up, so 1048575 gives
    // 1,024 Kb. From 1048576 it is in Mb.
    QTest::newRow("one kilobyte") << qint64{1024} << QStringLiteral("1 Kb");
    QTest::newRow("rounded up") << qint64{1843} << QStringLiteral("2 Kb");
    QTest::newRow("below a megabyte") << qint64{1048575} << QStringLiteral("1,024 Kb");
    QTest::newRow("one megabyte") << qint64{1048576} << QStringLiteral("1 Mb");
    QTest::newRow("gigabytes") << qint64{5000} * 1048576 << QStringLiteral("5,000 Mb");
  }

  void SizeTexts() {
    QFETCH(qint64, Bytes);
    QFETCH(QString, Text);
    QCOMPARE(FormatSize(Bytes), Text);
  }

  void FreeSpaceTexts_data() {
    QTest::addColumn<qint64>("Bytes");
    QTest::addColumn<QString>("Text");
    // 1572864000 / 1048576 is exactly 1500, so no decimal is shown. 1600000 gives about 1.53,
    // shown as 1.5, and 50000 gives about 0.05, shown as 0. An unknown size of -1 also shows 0.
    QTest::newRow("whole megabytes") << qint64{1572864000} << QStringLiteral("闪存盘剩余空间：1500MB");
    QTest::newRow("one decimal") << qint64{1600000} << QStringLiteral("闪存盘剩余空间：1.5MB");
    QTest::newRow("under a tenth") << qint64{50000} << QStringLiteral("闪存盘剩余空间：0MB");
    QTest::newRow("not known") << qint64{-1} << QStringLiteral("闪存盘剩余空间：0MB");
  }

  void FreeSpaceTexts() {
    QFETCH(qint64, Bytes);
    QFETCH(QString, Text);
    QCOMPARE(FreeSpaceText(Bytes), Text);
  }

  void PlaceholdersAreFilledInOrder() {
    // Placeholders are filled in order of appearance, %% becomes %, and a placeholder with no
    // value left is filled with nothing.
    QCOMPARE(FillText(QStringLiteral("%d of %s, 100%%"), {"3", "x"}), QStringLiteral("3 of x, 100%"));
    QCOMPARE(FillText(QStringLiteral("%.0n Kb %s"), {"7"}), QStringLiteral("7 Kb "));
  }

  void PicturesByKind() {
    TEntryPictures Pictures;
    const int Text = Pictures.PictureFor(QStringLiteral("docs\\a.txt"));
    // The pictures are shared per extension, whatever the case of the extension.
    QCOMPARE(Pictures.PictureFor(QStringLiteral("B.TXT")), Text);  // once per extension
    const int Installer = Pictures.PictureFor(QStringLiteral("Setup.exe"));
    // Setup.exe and install.EXE share one picture, while tools\setup.exe and readme.exe share
    // another, so the text passed is judged as a whole, folder included.
    const int Program = Pictures.PictureFor(QStringLiteral("tools\\setup.exe"));
    QVERIFY(Installer != Program);
    QCOMPARE(Pictures.PictureFor(QStringLiteral("install.EXE")), Installer);
    QCOMPARE(Pictures.PictureFor(QStringLiteral("readme.exe")), Program);
    const int ReadMe = Pictures.PictureFor(QStringLiteral("README.txt"));
    QVERIFY(ReadMe != Text && ReadMe != Program);
    QVERIFY(!Pictures.Icon(Pictures.FolderPicture()).isNull());
    // An index of -1 gives a null icon.
    QVERIFY(Pictures.Icon(-1).isNull());
  }
};

QTEST_MAIN(TContentViewTest)
#include "content_view_test.moc"
