// The program's windows as a user meets them after start: every caption,
// menu entry, hint and column comes from the chosen language's table, and no
// designed "#NNN:" text is left anywhere.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/program_windows.h"
#include "ops/add_dialog_command.h"
#include "ops/extract_command.h"
#include "ops/translation.h"

using namespace zindora;
using namespace zindora::app;

namespace {

// Texts that stay as they are in every language: the name, the version,
// addresses and figures.
bool IsUntranslated(const QString& Text) {
  static const QRegularExpression Kept(
      QStringLiteral("^(Zindora|Version [0-9.]+|E-mail:|[0-9:]+|\\S+@\\S+|https?://\\S+)$"));
  return Kept.match(Text).hasMatch();
}

const char* const kTextProperties[] = {"text", "title", "windowTitle", "toolTip", "statusTip", "placeholderText"};
const char* const kCaptionProperties[] = {"text", "title", "windowTitle"};

// Every object a user can read a text of: the widgets and the actions.
QList<QObject*> ReadableObjects() {
  QList<QObject*> Objects;
  for (QWidget* Widget : QApplication::allWidgets()) {
    Objects << Widget;
    for (QAction* Action : Widget->actions()) Objects << Action;
  }
  return Objects;
}

QString Describe(const QObject& Object, const char* Property) {
  return QStringLiteral("%1 (%2).%3").arg(Object.objectName(), Object.metaObject()->className(), Property);
}

bool HasChinese(const QString& Text) {
  return std::any_of(Text.begin(), Text.end(), [](QChar Character) { return Character.unicode() >= 0x4E00 && Character.unicode() <= 0x9FFF; });
}

bool HasLatinWord(const QString& Text) {
  static const QRegularExpression Word(QStringLiteral("[A-Za-z]{2,}"));
  return Text.contains(Word);
}

}  // namespace

class TProgramTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(FConfig.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfig.path());
  }

  void EveryTextComesFromTheTableAfterStart_data() {
    QTest::addColumn<int>("Language");
    QTest::newRow("chinese") << int{lgChinese};
    QTest::newRow("english") << int{lgEnglish};
  }

  void EveryTextComesFromTheTableAfterStart() {
    QFETCH(int, Language);
    const QTemporaryDir Folder;
    TProgramWindows Windows(Folder.path());
    const ops::TExtractCommand Extract(Windows.Main);
    ops::TAddCommand Add(Windows.Main, Windows.FrmMin);
    const ops::TAddDialogCommand AddDialog(Windows.Main, Add);
    QVERIFY(Windows.Main.OpenBox());
    Windows.Start();
    ops::TranslateProgram(static_cast<TLanguage>(Language));

    static const QRegularExpression Designed(QStringLiteral("#[0-9]+:"));
    QStringList Faults;
    for (QObject* Object : ReadableObjects()) {
      for (const char* Property : kTextProperties) {
        const QString Text = Object->property(Property).toString();
        if (Text.contains(Designed)) Faults << Describe(*Object, Property) + " = " + Text;
      }
      // What an edit holds (a folder, a name) is the user's, not a caption.
      if (Language != lgChinese || qobject_cast<QLineEdit*>(Object) != nullptr) continue;
      for (const char* Property : kCaptionProperties) {
        const QString Text = Object->property(Property).toString();
        if (HasLatinWord(Text) && !HasChinese(Text) && !IsUntranslated(Text))
          Faults << Describe(*Object, Property) + " is not Chinese: " + Text;
      }
    }
    const TBoxModel& Model = Windows.Main.BoxModel();
    for (int Column = 0; Column < Model.columnCount(); ++Column) {
      const QString Caption = Model.headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString();
      if (Caption.isEmpty() || Caption.contains(Designed)) Faults << QStringLiteral("column %1 = %2").arg(Column).arg(Caption);
    }
    Faults.removeDuplicates();
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join('\n')));
  }

 private:
  QTemporaryDir FConfig;
};

QTEST_MAIN(TProgramTextsTest)
#include "program_texts_test.moc"
