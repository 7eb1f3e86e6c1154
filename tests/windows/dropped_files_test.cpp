// The file lists of drags and pastes, as file managers and other programs
// write them: which items are files of this machine, which are refused, and
// which local files are no longer there.
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "lists/dropped_files.h"

using zindora::desktop::TFileListItems;

// Each test slot runs once for each row of its _data slot. The rows feed both the parsing of a raw
// list and the sorting of a clipboard's files.
class TDroppedFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void UriListItems_data() {
    QTest::addColumn<QByteArray>("List");
    QTest::addColumn<QStringList>("Local");
    QTest::addColumn<QStringList>("Refused");
    QTest::newRow("no host") << QByteArray("file:///tmp/a.txt\r\n") << QStringList{"/tmp/a.txt"} << QStringList{};
    QTest::newRow("localhost, in any case")
        << QByteArray("file://localhost/tmp/a.txt\r\nfile://LocalHost/tmp/b.txt\r\n")
        << QStringList{"/tmp/a.txt", "/tmp/b.txt"} << QStringList{};
    // A line that starts with # is skipped, even when the rest of it reads as a file URL.
    QTest::newRow("comments and empty lines are skipped")
        << QByteArray("# dragged from a browser\r\n\r\nfile:///tmp/a.txt\r\n#file:///etc/passwd\r\n")
        << QStringList{"/tmp/a.txt"} << QStringList{};
    // The refused item is kept exactly as written, not turned into the path //otherhost/p/a.txt,
    // and the local line after it is still read.
    QTest::newRow("another host is refused by name, not read as //host/p")
        << QByteArray("file://otherhost/p/a.txt\r\nfile:///tmp/b.txt\r\n") << QStringList{"/tmp/b.txt"}
        << QStringList{"file://otherhost/p/a.txt"};
    QTest::newRow("other schemes are refused")
        << QByteArray("https://example.org/a.txt\nsftp://host/b.txt\n") << QStringList{}
        << QStringList{"https://example.org/a.txt", "sftp://host/b.txt"};
    // %20, %23 and %25 must become a space, '#' and '%'. The UTF-8 escapes of the second line must
    // become the Chinese name in the expected column.
    QTest::newRow("percent-encoding is decoded")
        << QByteArray("file:///tmp/a%20b%23c%25.txt\nfile:///tmp/%E6%96%87%E4%BB%B6.txt\n")
        << QStringList{"/tmp/a b#c%.txt", QStringLiteral("/tmp/文件.txt")} << QStringList{};
    QTest::newRow("line feeds alone, and no end of line") << QByteArray("file:///tmp/a.txt\nfile:///tmp/b.txt")
                                                          << QStringList{"/tmp/a.txt", "/tmp/b.txt"} << QStringList{};
    // Without an authority the path is relative, so the item is refused in the form it was
    // written.
    QTest::newRow("a relative file URL names no file")
        << QByteArray("file:a.txt\n") << QStringList{} << QStringList{"file:a.txt"};
  }
  // QCOMPARE compares whole lists, so the order and count of the items matter, not only which ones
  // appear.
  void UriListItems() {
    QFETCH(QByteArray, List);
    QFETCH(QStringList, Local);
    QFETCH(QStringList, Refused);
    const TFileListItems Items = zindora::desktop::ParseUriList(List);
    QCOMPARE(Items.Local, Local);
    QCOMPARE(Items.Refused, Refused);
  }

  // A file copied in a file manager and removed before the paste is named,
  // apart from those that are still there.
  void VanishedFilesAreToldApart_data() {
    QTest::addColumn<QString>("Format");
    QTest::newRow("URI list") << "text/uri-list";
    QTest::newRow("copied files") << "x-special/gnome-copied-files";
  }
  void VanishedFilesAreToldApart() {
    QFETCH(QString, Format);
    QTemporaryDir Folder;
    QVERIFY(Folder.isValid());
    const QString Kept = Folder.filePath("kept.txt");
    const QString Gone = Folder.filePath("gone.txt");
    const QString Link = Folder.filePath("dangling");
    QFile(Kept).open(QIODevice::WriteOnly);
    // Link is a symbolic link to Gone, which is never created, so the link dangles. It is still
    // expected among the local files, not the missing ones.
    QVERIFY(QFile::link(Gone, Link));
    // The copied-files format starts with an action line before its URLs; the URI list has none.
    QByteArray List = Format.startsWith(QLatin1String("x-special")) ? "copy\n" : "";
    for (const QString& Path : {Kept, Gone, Link}) List += "file://" + QUrl::toPercentEncoding(Path, "/") + "\n";
    QMimeData Data;
    Data.setData(Format, List);

    const zindora::desktop::TDroppedPaths Paths = zindora::desktop::DroppedPaths(Data);
    QCOMPARE(Paths.Local, (QStringList{Kept, Link}));
    QCOMPARE(Paths.Missing, QStringList{Gone});
    QVERIFY(Paths.Refused.isEmpty());
    // One missing file does not stop the data from counting as files.
    QVERIFY(zindora::desktop::HoldsFiles(Data));
  }
};

QTEST_GUILESS_MAIN(TDroppedFilesTest)
#include "dropped_files_test.moc"
