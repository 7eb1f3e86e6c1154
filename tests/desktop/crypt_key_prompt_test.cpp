// The key prompts on real encrypted boxes: what a typed key becomes, the
// keys refused, the confirmation loop, cancelling, and boxes shared with
// zindora-cli in both directions under the same typed key.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "desktop/program_fixture.h"
#include "engine/exceptions.h"
#include "engine/key_convention.h"
#include "translation/text_lookup.h"
#include "windows/key_prompt_answers.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

const std::string kContent = "the plain text of a secret file\n";

std::string ReadFile(const QString& Path) {
  std::ifstream File(Path.toStdString(), std::ios::binary);
  std::ostringstream Bytes;
  Bytes << File.rdbuf();
  return Bytes.str();
}

// Runs zindora-cli with Arguments, the key as its standard input's line.
int RunCli(const QStringList& Arguments, const QString& Key) {
  QProcess Cli;
  Cli.start(QStringLiteral(ZINDORA_CLI_PATH), QStringList{QStringLiteral("-q")} + Arguments);
  Cli.write((Key + '\n').toUtf8());
  Cli.closeWriteChannel();
  Cli.waitForFinished(-1);
  if (Cli.exitCode() != 0) qWarning() << Cli.readAllStandardError();
  return Cli.exitCode();
}

}  // namespace

class TCryptKeyPromptTest : public QObject, TProgramFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpProgram();
    QVERIFY(FConfig.isValid());
    // The key suffix and the window settings are read from here, by this
    // program and by zindora-cli: the traditional suffix.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfig.path());
  }

  void init() {
    SetUpTest();
    StartProgram();
    FSource = ExeFile(QStringLiteral("secret.txt"));
    std::ofstream(FSource.toStdString()) << kContent;
  }

  void cleanup() { StopProgram(); }

  // What a typed key becomes, checked from both sides: a key typed here
  // opens the box in zindora-cli, with the suffix added there by the same
  // rule and, as a raw key, with the suffix written out.
  void ATypedKeyOpensTheBoxInBothProgramsAlike_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QString>("ComponentKey");
    QTest::newRow("9 characters") << "abcdefghi"
                                  << "abcdefghiamber tide swell";
    QTest::newRow("10 characters") << "abcdefghij"
                                   << "abcdefghij";
  }

  void ATypedKeyOpensTheBoxInBothProgramsAlike() {
    QFETCH(QString, Typed);
    QFETCH(QString, ComponentKey);
    AddEncrypted({Typed, Typed});
    const QString Box = ExeFile(QStringLiteral("Tavelin.dat"));
    Session().Archiver1.Close();
    QCOMPARE(RunCli({QStringLiteral("x"), Box, QStringLiteral("-o"), ExeFile(QStringLiteral("typed"))}, Typed), 0);
    QCOMPARE(ReadFile(ExeFile(QStringLiteral("typed/secret.txt"))), kContent);
    QCOMPARE(RunCli({QStringLiteral("x"), QStringLiteral("--raw-key"), Box, QStringLiteral("-o"),
                     ExeFile(QStringLiteral("raw"))},
                    ComponentKey),
             0);
    QCOMPARE(ReadFile(ExeFile(QStringLiteral("raw/secret.txt"))), kContent);
  }

  // The reverse: zindora-cli encrypts, the prompt's key reads it back.
  void ABoxEncryptedByTheCliOpensWithTheSameTypedKey() {
    Session().Archiver1.Close();
    const QString Box = ExeFile(QStringLiteral("Tavelin.dat"));
    QCOMPARE(RunCli({QStringLiteral("a"), QStringLiteral("--encrypt"), Box, FSource}, QStringLiteral("short")), 0);
    QVERIFY(Main().OpenBox());
    TAnswers Answers({QStringLiteral("short")});
    Extract();
    QVERIFY(Answers.AllUsed());
    QCOMPARE(ReadFile(ExeFile(QStringLiteral("out/secret.txt"))), kContent);
  }

  // New keys: too short, too long for the cipher, and a confirmation that
  // differs, each answered by its message and another round of prompts.
  void NewKeysAreRefusedUntilTheyQualifyAndAgree_data() {
    QTest::addColumn<QStringList>("Keys");
    QTest::addColumn<QStringList>("Seen");
    const QString First = QStringLiteral("prompt: 输入加密键值:");
    const QString Confirm = QStringLiteral("prompt: 确认加密键值:");
    // A refused key keeps the prompt open for another try.
    QTest::newRow("3 characters, then 4") << QStringList{"abc", "abcd", "abcd"}
                                          << QStringList{First, "message: 键值的长度至少要有 4 个字。", First, Confirm};
    const QString Long(70, QChar('k'));
    QTest::newRow("70 characters, then 10") << QStringList{Long, "abcdefghij", "abcdefghij"}
                                            << QStringList{First, "message: text KeyLengthUnsupported", First, Confirm};
    QTest::newRow("a mismatch starts again")
        << QStringList{"first key", "other key", "first key", "first key"}
        << QStringList{First, Confirm, "message: 输入的键值和确认的键值不同, 请重新输入。", First, Confirm};
  }

  void NewKeysAreRefusedUntilTheyQualifyAndAgree() {
    QFETCH(QStringList, Keys);
    QFETCH(QStringList, Seen);
    const TArchMessages& Messages = Session().Archiver1.Messages();
    for (QString& Text : Seen)
      Text.replace(QStringLiteral("text KeyLengthUnsupported"),
                   QString::fromStdString(NewKeyRefusal(std::string(70, 'k'), std::string(70, 'k'), Messages)));
    const QStringList Answered = AddEncrypted(Keys);
    QCOMPARE(Answered, Seen);
    QCOMPARE(Session().Archiver1.FileCount(), 1);
  }

  // Cancel at the reading prompt stops the extraction without a message.
  void CancelWhileExtractingEndsSilently() {
    AddEncrypted({QStringLiteral("abcdefghij"), QStringLiteral("abcdefghij")});
    TAnswers Answers({kCancel});
    const QString Out = ExeFile(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(Out));
    Session().Archiver1.SetExtractPath(Out.toStdString());
    QVERIFY_THROWS_EXCEPTION(EAbort, Session().Archiver1.ExtractFiles());
    QCOMPARE(Answers.Seen, QStringList{QStringLiteral("prompt: 输入解密键值:")});
    QVERIFY(QDir(Out).isEmpty());
  }

 private:
  // Adds the source file encrypted, answering the prompts with Keys; what
  // the prompts and messages said.
  QStringList AddEncrypted(const QStringList& Keys) {
    TArchiver& Archiver = Session().Archiver1;
    TOptions Options = Archiver.Options();
    Options.Include(oEncryptFiles);
    Archiver.SetOptions(Options);
    TAnswers Answers(Keys);
    [&] { QVERIFY(Archiver.AddFiles({FSource.toStdString()})); }();
    Options.Exclude(oEncryptFiles);
    Archiver.SetOptions(Options);
    [&] { QVERIFY(Answers.AllUsed()); }();
    return Answers.Seen;
  }

  void Extract() {
    const QString Out = ExeFile(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(Out));
    Session().Archiver1.SetExtractPath(Out.toStdString());
    Session().Archiver1.ExtractFiles();
  }

  QTemporaryDir FConfig;
  QString FSource;
};

QTEST_MAIN(TCryptKeyPromptTest)
#include "crypt_key_prompt_test.moc"
