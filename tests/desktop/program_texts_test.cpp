// The program's windows as a user meets them after start: every caption,
// menu entry, hint and column comes from the chosen language's table, no
// designed "#NNN:" text is left anywhere, and nothing of the other language
// shows: not in a window, a column, Qt's own dialogs or a message box.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "lists/new_folder.h"
#include "program/program.h"
#include "session/qt_dialogs.h"
#include "translation/translation.h"
#include "windows/box_files.h"
#include "windows/form_control.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

// Texts that stay as they are in every language: the name, the version,
// addresses and figures.
bool IsUntranslated(const QString& Text) {
  static const QRegularExpression Kept(
      QStringLiteral("^(Zindora|Version [0-9.]+|E-mail:|[0-9:]+|\\S+@\\S+|https?://\\S+)$"));
  return Kept.match(Text).hasMatch();
}

const char* const kTextProperties[] = {"text",      "title",           "windowTitle", "toolTip",
                                       "statusTip", "placeholderText", "plainText"};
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
  return std::any_of(Text.begin(), Text.end(),
                     [](QChar Character) { return Character.unicode() >= 0x4E00 && Character.unicode() <= 0x9FFF; });
}

bool HasLatinWord(const QString& Text) {
  static const QRegularExpression Word(QStringLiteral("[A-Za-z]{2,}"));
  return Text.contains(Word);
}

// Whether a text a user reads in Language shows the other language: Chinese
// in English, an English word (other than the kept names and figures) in
// Chinese. "Zindora", "Tavelin.dat", "MB" and "Kb" are the same in both.
bool ShowsOtherLanguage(const QString& Text, TLanguage Language) {
  if (Language == lgEnglish) return HasChinese(Text);
  static const QRegularExpression Kept(QStringLiteral(
      "Zindora|Tavelin\\.dat|XDG_RUNTIME_DIR|<PF>MyCompany\\\\MyStuff|<[A-Z]{2}>|Program Files|'c:[^']*'|"
      "(?<![A-Za-z])(MB|Bytes?|Kb|Mb|CRC|USB|ASCII|Windows|System)(?![A-Za-z])"));
  QString Rest = Text;
  Rest.remove(Kept);
  return HasLatinWord(Rest) && !IsUntranslated(Text);
}

// Caption, text and buttons of every message box shown while it lives; each
// box is closed as its escape button would.
class TMessageBoxTexts : public QObject {
 public:
  TMessageBoxTexts() { qApp->installEventFilter(this); }
  ~TMessageBoxTexts() override { qApp->removeEventFilter(this); }

  QStringList Texts;
  int Boxes = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    auto* Box = qobject_cast<QMessageBox*>(Watched);
    if (Box == nullptr || Event->type() != QEvent::Show) return false;
    ++Boxes;
    Texts << Box->windowTitle() << Box->text() << Box->informativeText();
    for (QAbstractButton* Button : Box->buttons()) Texts << Button->text();
    QTimer::singleShot(0, Box, [Box] {
      if (QAbstractButton* Escape = Box->escapeButton())
        Escape->click();
      else
        Box->reject();
    });
    return false;
  }
};

// The texts a user reads in a widget and everything in it.
QStringList WidgetTexts(QWidget& Window) {
  QStringList Texts;
  QList<QObject*> Objects{&Window};
  for (QWidget* Widget : Window.findChildren<QWidget*>()) {
    Objects << Widget;
    for (QAction* Action : Widget->actions()) Objects << Action;
  }
  for (QObject* Object : Objects)
    for (const char* Property : kCaptionProperties) Texts << Object->property(Property).toString();
  return Texts;
}

QStringList HeaderTexts(const QAbstractItemModel& Model) {
  QStringList Captions;
  for (int Column = 0; Column < Model.columnCount(); ++Column)
    Captions << Model.headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString();
  return Captions;
}

}  // namespace

class TProgramTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(FConfig.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfig.path());
  }

  void EveryTextComesFromTheTableAfterStart_data() { Languages(); }
  void EveryTextComesFromTheTableAfterStart() {
    QFETCH(int, Language);
    const QTemporaryDir Folder;
    desktop::TProgram Program(Folder.path());
    Program.Translate(static_cast<TLanguage>(Language));
    QVERIFY(Program.Windows.Main.OpenBox());
    Program.Windows.Start();

    static const QRegularExpression Designed(QStringLiteral("#[0-9]+:"));
    QStringList Faults;
    for (QObject* Object : ReadableObjects()) {
      for (const char* Property : kTextProperties) {
        const QString Text = Object->property(Property).toString();
        if (Text.contains(Designed)) Faults << Describe(*Object, Property) + " = " + Text;
      }
      // What an edit holds (a folder, a name) is the user's, not a caption.
      if (qobject_cast<QLineEdit*>(Object) != nullptr) continue;
      for (const char* Property : kTextProperties) {
        const QString Text = Object->property(Property).toString();
        if (ShowsOtherLanguage(Text, static_cast<TLanguage>(Language)))
          Faults << Describe(*Object, Property) + " is in the other language: " + Text;
      }
    }
    const TBoxModel& Model = Program.Windows.Main.BoxModel();
    for (int Column = 0; Column < Model.columnCount(); ++Column) {
      const QString Caption = Model.headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString();
      if (Caption.isEmpty() || Caption.contains(Designed))
        Faults << QStringLiteral("column %1 = %2").arg(Column).arg(Caption);
    }
    Faults.removeDuplicates();
    for (const QString& Fault : Faults) qInfo().noquote() << Fault;
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join('\n')));
  }

  // The drive's columns, Qt's file dialog and the message boxes of the
  // program, of Qt and of the archive component.
  void NothingOfTheOtherLanguageShows_data() { Languages(); }
  void NothingOfTheOtherLanguageShows() {
    QFETCH(int, Language);
    const auto Chosen = static_cast<TLanguage>(Language);
    const QTemporaryDir Folder;
    WriteBox(Folder.path(), {"notes.txt"});
    desktop::TProgram Program(Folder.path());
    desktop::TMain& Main = Program.Windows.Main;
    Program.Translate(Chosen);
    QVERIFY(Main.OpenBox());
    Program.Windows.Start();

    // The path box names the box's root in the language too.
    QStringList Texts{Control<QComboBox>(Main, "CBPath")->currentText()};
    // A file of the drive: its size, type and date, but not its name, which
    // is the user's.
    QFile Notes(Folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(Notes.open(QIODevice::WriteOnly) && Notes.write("notes") == 5);
    Notes.close();
    Main.LeaveBox();
    Main.SetViewStyle(TViewStyle::Details);
    const QAbstractItemView& Drive = *Control<zindora::desktop::TStyledView>(Main, "DirView1")->DetailsView();
    Texts << HeaderTexts(*Drive.model());
    QTRY_COMPARE(Drive.model()->rowCount(Drive.rootIndex()), 1);
    for (int Column = 1; Column < Drive.model()->columnCount(Drive.rootIndex()); ++Column)
      Texts << Drive.model()->index(0, Column, Drive.rootIndex()).data().toString();
    // The Ctrl+O dialog, as Qt draws it.
    QFileDialog Dialog(&Main, QStringLiteral("Zindora"), Folder.path());
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.show();
    Texts << WidgetTexts(Dialog);
    Dialog.close();

    TMessageBoxTexts Boxes;
    QVERIFY(Main.OpenBox());
    Main.SelectAll();
    Control<QAction>(Main, "Delete1")->trigger();
    QCOMPARE(Boxes.Boxes, 1);
    desktop::TQtDialogs Dialogs;
    // Names are the user's: none of them a word of either language.
    (void)Dialogs.QueryFileOverwrite({"1.9", "2.9", 1, 2, 0.0, 0.0});
    (void)Dialogs.QueryContinue({"-", "1.9", 1, 0.0});
    (void)Dialogs.MessageBox("-", mtError, mbAbort | mbRetry | mbIgnore);
    QCOMPARE(Boxes.Boxes, 4);
    // A folder without a name cannot be made (the system's own reason,
    // given with a name, is in the system's language).
    QVERIFY(!desktop::MakeFolder(Main, QString()));
    QCOMPARE(Boxes.Boxes, 5);
    Texts << Boxes.Texts << QFileInfo(desktop::NewFolderName(QDir(Folder.path()))).fileName();

    QStringList Faults;
    for (const QString& Text : Texts)
      if (ShowsOtherLanguage(Text, Chosen)) Faults << Text;
    Faults.removeDuplicates();
    for (const QString& Fault : Faults) qInfo().noquote() << Fault;
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join('\n')));
  }

 private:
  static void Languages() {
    QTest::addColumn<int>("Language");
    QTest::newRow("chinese") << int{lgChinese};
    QTest::newRow("english") << int{lgEnglish};
  }

  QTemporaryDir FConfig;
};

QTEST_MAIN(TProgramTextsTest)
#include "program_texts_test.moc"
