// The text table: order of entry, lookup, the two language tables as data,
// and the choice of table from the "Language" setting.
#include "translation/text_table.h"
#include "translation/translation.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zindora;
using namespace zindora::desktop;

namespace {

// Reads a language's table file straight from disk and parses it without the translation service,
// so a test sees the file's raw order and both copies of each repeated id. A file that cannot be
// opened gives an empty list, which the comparisons below then report as a size or order mismatch.
std::vector<TTextEntry> TableFile(TLanguage Language) {
  QFile File(TextTablePath(Language));
  return File.open(QIODevice::ReadOnly) ? ParseTextTable(QString::fromUtf8(File.readAll())) : std::vector<TTextEntry>{};
}

// Lists printf-style placeholders in the order they appear. For example, "%s of %.0n bytes" gives
// {"%s", "%.0n"}. Flags, width and precision are part of each match, so "%.2f" and "%f" count as
// different placeholders.
QStringList Placeholders(const QString& Text) {
  // Static, so the pattern is compiled once for all calls.
  static const QRegularExpression Placeholder(QStringLiteral("%[-.0-9]*[a-z]"));
  QStringList Found;
  for (const QRegularExpressionMatch& Match : Placeholder.globalMatch(Text)) Found << Match.captured();
  return Found;
}

}  // namespace

class TTextTableTest : public QObject {
  Q_OBJECT

 private slots:
  // Adds ids out of order, with 4 added twice. AddText must keep the entries sorted by id and keep
  // both texts of the repeated id, the earlier one first. TextById must then answer with that
  // first text.
  void entriesKeepAscendingIdsAndTheFirstOfARepeatedId() {
    TTextTable Table;
    for (const auto& [Id, Text] :
         {std::pair{5, "five"}, {3, "three"}, {4, "four"}, {4, "four again"}, {9, "nine"}, {1, "one"}})
      Table.AddText(Id, QString::fromLatin1(Text));
    QList<int> Ids;
    for (const TTextEntry& Entry : Table.Entries()) Ids << Entry.Id;
    // Sorted, with the duplicate 4 kept twice rather than merged.
    QCOMPARE(Ids, (QList<int>{1, 3, 4, 4, 5, 9}));
    // Index 2 is the first of the two 4s, so the text added first stands before "four again".
    QCOMPARE(Table.Entries()[2].Text, QStringLiteral("four"));
    QCOMPARE(Table.TextById(4), QStringLiteral("four"));
    // An id that was never added answers with a null QString instead of failing.
    QCOMPARE(Table.TextById(2), QString());
    // After Clear, even an id that was present answers with a null string.
    Table.Clear();
    QCOMPARE(Table.TextById(1), QString());
  }

  // The rows cover the edges of the Chinese table file: its first and last entries, quotes inside
  // a text, ids entered twice, escaped line breaks, blanks at either end that parsing must keep,
  // backslashes, and ids that are absent or zero.
  void chineseTableAnswers_data() {
    QTest::addColumn<int>("Id");
    QTest::addColumn<QString>("Text");
    QTest::newRow("OK") << 2 << QStringLiteral("确定");
    QTest::newRow("first entry, inner quotes")
        << 1 << QStringLiteral("选择 \"新建\" 或 \"打开\" 来建立及打开已有的压缩文件");
    // Ids 809 and 810 appear twice in the file, and lookup must give the text entered first.
    QTest::newRow("first-entered 809") << 809 << QStringLiteral("全部展开");
    QTest::newRow("first-entered 810") << 810 << QStringLiteral("全部闭合");
    QTest::newRow("absent") << 9999 << QString();
    QTest::newRow("zero") << 0 << QString();
    // A line feed and a carriage return, each kept as its own character.
    QTest::newRow("line feed, carriage return") << 814 << QStringLiteral("%s\n\r压缩文件不存在!");
    // Carriage returns separate the items of a list text. The item lists split them into entries,
    // so this text gives three items.
    QTest::newRow("path storage items") << 910 << QStringLiteral("无\r完整\r相对");
    QTest::newRow("level items") << 911 << QStringLiteral("最大 (最慢)\r一般\r快速\r超快速\r无");
    QTest::newRow("trailing blank") << 707 << QStringLiteral("打开已有文件 ");
    QTest::newRow("leading blank") << 847 << QStringLiteral(" 文件夹");
    QTest::newRow("backslashes") << 1507 << QStringLiteral("<PF>MyCompany\\MyStuff");
    QTest::newRow("lines with quotes") << 1500
                                       << QStringLiteral("以下关键字可能会使用于\"命令行\"及\r\"内定解压缩路径\" 栏 :");
    QTest::newRow("last") << 2406 << QStringLiteral("关闭");
  }
  // Each row loads the Chinese table through the translation service, so file parsing and lookup
  // are checked together.
  void chineseTableAnswers() {
    QFETCH(int, Id);
    QFETCH(QString, Text);
    TTranslation Service;
    Service.LoadLanguage(lgChinese);
    QCOMPARE(Service.TextById(Id), Text);
  }

  // Every id below 3000 in the file must appear in exactly this order, including the repeated pair
  // 809, 810 after 810. Ids from 3000 on are filtered out below, so they can be added without
  // touching this list.
  void chineseTableHoldsTheListedEntriesInOrder() {
    const QList<int> Listed{
        1,    2,    3,    4,    500,  508,  600,  601,  700,  701,  702,  703,  704,  705,  706,  707,  708,  709,
        710,  711,  712,  713,  714,  715,  718,  720,  721,  722,  723,  724,  725,  726,  727,  729,  730,  731,
        732,  733,  734,  735,  736,  737,  738,  739,  740,  741,  742,  743,  744,  745,  746,  747,  748,  749,
        750,  751,  752,  753,  754,  755,  756,  757,  758,  759,  760,  761,  762,  763,  764,  765,  766,  767,
        769,  770,  771,  772,  773,  774,  775,  776,  777,  778,  781,  782,  783,  784,  785,  786,  787,  788,
        789,  790,  798,  799,  800,  801,  802,  803,  804,  805,  806,  807,  808,  809,  810,  809,  810,  811,
        812,  813,  814,  815,  816,  817,  818,  819,  820,  821,  822,  824,  825,  826,  827,  828,  829,  830,
        831,  839,  840,  841,  842,  843,  845,  846,  847,  848,  849,  850,  852,  853,  854,  855,  856,  857,
        858,  859,  860,  861,  862,  863,  864,  900,  901,  902,  903,  904,  905,  906,  907,  908,  909,  910,
        911,  912,  913,  914,  915,  916,  1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011,
        1014, 1015, 1016, 1017, 1018, 1019, 1020, 1100, 1101, 1200, 1201, 1202, 1300, 1301, 1400, 1401, 1402, 1403,
        1404, 1405, 1406, 1407, 1500, 1501, 1502, 1503, 1504, 1505, 1506, 1507, 1600, 1601, 1602, 1603, 1604, 1605,
        1606, 1607, 1608, 1609, 1610, 1611, 1612, 1613, 1700, 1701, 1702, 1703, 1800, 1801, 1802, 1803, 1804, 1805,
        1806, 1807, 1808, 1809, 1810, 1811, 1900, 1901, 1902, 2000, 2001, 2002, 2003, 2100, 2200, 2202, 2203, 2204,
        2205, 2206, 2207, 2208, 2209, 2300, 2301, 2302, 2303, 2304, 2305, 2306, 2307, 2308, 2309, 2310, 2401, 2402,
        2403, 2404, 2405, 2406};
    // The program's own texts (its floating window, drive columns, notes)
    // follow from 3000 on.
    constexpr int kProgramTexts = 3000;
    QList<int> InFile;
    // Reads the file directly, so the raw order and both copies of a repeated id are visible.
    for (const TTextEntry& Entry : TableFile(lgChinese))
      if (Entry.Id < kProgramTexts) InFile << Entry.Id;
    QCOMPARE(InFile, Listed);
    // The repeated ids' second texts are in the table, behind the first ones.
    TTranslation Service;
    // Loaded through the service as well: the table there must still hold the second texts, not
    // only the first ones.
    Service.LoadLanguage(lgChinese);
    const auto& Entries = Service.Table().Entries();
    const auto Second = std::find_if(Entries.begin(), Entries.end(),
                                     [](const TTextEntry& Entry) { return Entry.Text == QStringLiteral("完全展开"); });
    QVERIFY(Second != Entries.end());
    // The second text of 809 must sit directly after its first text. std::prev is reached only
    // after the find above has succeeded.
    QCOMPARE(std::prev(Second)->Text, QStringLiteral("全部展开"));
  }

  // Every English text stands in for its Chinese one: same id, same place,
  // the same placeholders in the same order and the same number of items.
  void englishTableMatchesTheChineseOne() {
    const auto Chinese = TableFile(lgChinese);
    const auto English = TableFile(lgEnglish);
    // Equal length is checked first, so the loop below can index the English entries by Chinese
    // positions without running past the end.
    QCOMPARE(English.size(), Chinese.size());
    for (size_t I = 0; I < Chinese.size(); ++I) {
      // The failure message names both the position and the id, so a mismatch points straight at
      // the entry.
      const QString Where = QStringLiteral("entry %1, id %2").arg(I).arg(Chinese[I].Id);
      QVERIFY2(English[I].Id == Chinese[I].Id, qPrintable(Where));
      // No English text may be empty, even where the placeholder and item counts below would still
      // agree.
      QVERIFY2(!English[I].Text.isEmpty(), qPrintable(Where));
      // Placeholders are compared as ordered lists, so swapped arguments fail. For example, "%s of
      // %d" does not match "%d of %s".
      QVERIFY2(Placeholders(English[I].Text) == Placeholders(Chinese[I].Text), qPrintable(Where));
      // Equal carriage-return counts keep the item lists the same length in both languages. Equal
      // line-feed counts keep the line breaks of messages.
      QVERIFY2(English[I].Text.count(u'\r') == Chinese[I].Text.count(u'\r'), qPrintable(Where));
      QVERIFY2(English[I].Text.count(u'\n') == Chinese[I].Text.count(u'\n'), qPrintable(Where));
    }
  }

  void tableFileLines_data() {
    QTest::addColumn<QString>("FileText");
    QTest::addColumn<QList<int>>("Ids");
    QTest::addColumn<QStringList>("Texts");
    // In the file text, backslash followed by r, n or another backslash becomes a carriage return,
    // a line feed or one backslash. A backslash before t is not one of these escapes and leaves a
    // plain "t", as the expected "a\rb\nc\\dt" shows.
    QTest::newRow("escapes") << QStringLiteral("7\ta\\rb\\nc\\\\d\\t\n") << QList<int>{7}
                             << QStringList{QStringLiteral("a\rb\nc\\dt")};
    // An id followed by a tab and nothing else gives an empty text. The carriage return of a
    // Windows "\r\n" ending is dropped, not kept in the text.
    QTest::newRow("empty text and Windows line ends")
        << QStringLiteral("3\t\r\n4\tfour\r\n") << QList<int>{3, 4} << QStringList{QString(), QStringLiteral("four")};
    // These lines are skipped: a blank line, a line whose id is not a number, a line without a
    // tab, and a line with an empty id. The last line counts even without a newline after it.
    QTest::newRow("not entries") << QStringLiteral("\nx\tname\n12 no tab\n\tno id\n5\tok") << QList<int>{5}
                                 << QStringList{QStringLiteral("ok")};
    // The parser does not sort. Sorting happens when entries are added to a TTextTable, as the
    // first test shows.
    QTest::newRow("kept order") << QStringLiteral("9\tb\n2\ta") << QList<int>{9, 2}
                                << QStringList{QStringLiteral("b"), QStringLiteral("a")};
  }
  void tableFileLines() {
    QFETCH(QString, FileText);
    QFETCH(QList<int>, Ids);
    QFETCH(QStringList, Texts);
    QList<int> ParsedIds;
    QStringList ParsedTexts;
    // Splits the parsed entries into ids and texts, so each column is compared as a whole list.
    for (const TTextEntry& Entry : ParseTextTable(FileText)) {
      ParsedIds << Entry.Id;
      ParsedTexts << Entry.Text;
    }
    QCOMPARE(ParsedIds, Ids);
    QCOMPARE(ParsedTexts, Texts);
  }

  // Texts added by hand before loading must be gone afterwards. Id 2 takes the English text, and
  // id 5, which no table holds, answers with a null string, so loading replaces the table rather
  // than merging into it.
  void loadingAnotherLanguageReplacesTheTable() {
    TTranslation Service;
    Service.AddText(2, QStringLiteral("stale"));
    Service.AddText(5, QStringLiteral("not in any table"));
    Service.LoadLanguage(lgEnglish);
    QCOMPARE(Service.TextById(2), QStringLiteral("OK"));
    QCOMPARE(Service.TextById(5), QString());
    // The English table has as many entries as the Chinese file, as the matching test requires. An
    // equal size therefore means that none of the hand-added entries survived.
    QCOMPARE(Service.Table().Entries().size(), TableFile(lgChinese).size());
  }

  // Maps the stored "Language" value and the process locale to a table. An unset or unknown value
  // gives Chinese whatever the locale, and an explicit value wins over the locale. "automatic"
  // gives Chinese for zh_TW and English for the English, German and C locales.
  void languageSettingChoosesTheTable_data() {
    QTest::addColumn<QString>("Setting");
    QTest::addColumn<QByteArray>("Locale");
    QTest::addColumn<int>("Table");
    QTest::newRow("unset") << QString() << QByteArray("en_US.UTF-8") << int(lgChinese);
    QTest::newRow("chinese") << QStringLiteral("chinese") << QByteArray("en_US.UTF-8") << int(lgChinese);
    // A leading blank and a capital letter still select English. The Chinese locale is ignored
    // because the setting is explicit.
    QTest::newRow("english, any case") << QStringLiteral(" English") << QByteArray("zh_CN.UTF-8") << int(lgEnglish);
    QTest::newRow("unknown") << QStringLiteral("klingon") << QByteArray("en_US.UTF-8") << int(lgChinese);
    QTest::newRow("automatic, Chinese locale")
        << QStringLiteral("automatic") << QByteArray("zh_TW.UTF-8") << int(lgChinese);
    QTest::newRow("automatic, English locale")
        << QStringLiteral("automatic") << QByteArray("en_GB.UTF-8") << int(lgEnglish);
    QTest::newRow("automatic, German locale")
        << QStringLiteral("automatic") << QByteArray("de_DE.UTF-8") << int(lgEnglish);
    QTest::newRow("automatic, C locale") << QStringLiteral("automatic") << QByteArray("C") << int(lgEnglish);
  }
  void languageSettingChoosesTheTable() {
    QFETCH(QString, Setting);
    QFETCH(QByteArray, Locale);
    QFETCH(int, Table);
    // A temporary folder, set with QSettings::setPath, keeps the test from reading or writing the
    // user's real settings.
    QTemporaryDir Config;
    QVERIFY(Config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Config.path());
    // A null Setting means the key is never written, which the "unset" row needs.
    if (!Setting.isNull())
      QSettings(QStringLiteral("Zindora"), QStringLiteral("Zindora")).setValue(QStringLiteral("Language"), Setting);
    // LC_ALL is set only around the lookup and removed right after, so the following rows and
    // tests do not inherit the locale.
    qputenv("LC_ALL", Locale);
    const TLanguage Chosen = TableLanguage(LanguageSetting());
    qunsetenv("LC_ALL");
    QCOMPARE(int(Chosen), Table);
    // The settings file exists exactly when a value was written, so reading the setting must not
    // create the file.
    QVERIFY(QFile::exists(Config.filePath(QStringLiteral("Zindora/Zindora.conf"))) == !Setting.isNull());
  }
};

QTEST_GUILESS_MAIN(TTextTableTest)
#include "text_table_test.moc"
