// The translation walk over a real window: designed texts recorded from the
// window, its widgets, menus and actions, each language written over the
// recorded ids, and the item-list refill.
#include "translation/translation.h"
#include "translation/item_lists.h"
#include "translation/text_lookup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zindora;
using namespace zindora::desktop;

namespace {

// A small window as a designer would leave it: captions, hints, a menu with
// an action, a combo box filled on the refill event, two widgets without
// names and a dialog it owns.
class TSampleWindow : public QWidget {
 public:
  // Captions use the "#id:default" form, with a number between "#" and ":". Alongside well-formed
  // ones, the window holds strings that break the form: a non-numeric id, a three-character text,
  // a colon right after "#", and a style sheet that starts with "#". The translation must leave
  // all of these as written.
  TSampleWindow() {
    setObjectName(QStringLiteral("TSample"));
    // The window's own title is recorded too, not only those of its children.
    setWindowTitle(QStringLiteral("#913:Add items"));
    auto* Layout = new QVBoxLayout(this);
    auto* Bar = new QMenuBar(this);
    Bar->setObjectName(QStringLiteral("MainMenu"));
    Layout->setMenuBar(Bar);
    auto* File = Bar->addMenu(QStringLiteral("#750:&File"));
    File->setObjectName(QStringLiteral("File1"));
    auto* Quit = File->addAction(QStringLiteral("#762:&Quit"));
    Quit->setObjectName(QStringLiteral("Exit1"));
    // Status tips are recorded as well as the captions of menus and actions.
    Quit->setStatusTip(QStringLiteral("#778:Close this program"));
    // Records id 2 with the default "OK".
    auto* Ok = Add<QPushButton>(Layout, "btnOk", "#2:OK");
    // Still a designed text, with an empty default that CollectForms leaves behind. The
    // three-character "#2:" further down is kept exactly as written.
    Ok->setToolTip(QStringLiteral("#862:"));
    // Starts with "#" and has a colon, but no number before it, so it must stay untouched.
    Ok->setStyleSheet(QStringLiteral("#btnOk:hover { color: red }"));
    Add<QLabel>(Layout, "lbHelp", "#4:&Help")->setStatusTip(QStringLiteral("#909:Add"));
    Add<QLabel>(Layout, "lbNotANumber", "#x1:Name");
    Add<QLabel>(Layout, "lbTooShort", "#2:");
    Add<QLabel>(Layout, "lbEarlyColon", "#:abc");
    // A valid id that no table holds: the default "Keep me" stays in every language.
    Add<QLabel>(Layout, "lbNoText", "#9999:Keep me");
    // Unnamed widgets cannot be found by name, yet their texts must still be translated.
    Add<QLabel>(Layout, "", "#3:Cancel");
    Add<QLabel>(Layout, "", "#853:Extract");
    auto* Filter = Add<QLineEdit>(Layout, "edFilter", "");
    // Placeholder and what's-this texts are properties too, and they are translated like captions.
    Filter->setPlaceholderText(QStringLiteral("#914:Filter :"));
    Filter->setWhatsThis(QStringLiteral("#916:Filter the files?"));
    cbComprLevel = Add<QComboBox>(Layout, "cbComprLevel", "");
    // A dialog owned by the window is reached as a child, so its title is translated along with
    // the window.
    Child = new QDialog(this);
    Child->setObjectName(QStringLiteral("TChild"));
    Child->setWindowTitle(QStringLiteral("#1400:Extract"));
  }

  // Filled only on the refill event, so its items always come from the current text source.
  QComboBox* cbComprLevel;
  QDialog* Child;
  // Counts refill events, so tests can see when a translation sent one.
  int Refills = 0;

 protected:
  // Answers the refill event by rebuilding the combo box from text 911, split into items. The
  // event is still passed on to QWidget.
  bool event(QEvent* Event) override {
    if (Event->type() == desktop::RefillItemListsEvent()) {
      ++Refills;
      cbComprLevel->clear();
      cbComprLevel->addItems(desktop::ItemsOfText(911));
    }
    return QWidget::event(Event);
  }

 private:
  // Creates a child widget, names it and sets its text. QComboBox has no setText, so the text step
  // is compiled out for it.
  template <typename TWidget>
  TWidget* Add(QVBoxLayout* Layout, const char* Name, const char* Text) {
    auto* Widget = new TWidget(this);
    Widget->setObjectName(QString::fromLatin1(Name));
    if constexpr (!std::is_same_v<TWidget, QComboBox>) Widget->setText(QString::fromUtf8(Text));
    Layout->addWidget(Widget);
    return Widget;
  }
};

// Finds an object by name, counting the window itself, because findChild searches only its
// descendants.
QObject* Named(QObject& Window, const QString& Name) {
  return Window.objectName() == Name ? &Window : Window.findChild<QObject*>(Name);
}

// Every string value of the window and its descendants still written as a
// designed text.
QStringList DesignTextsLeft(QObject& Window) {
  // The well-formed designed form, with at least one character after the colon. Malformed strings
  // such as "#x1:Name" do not match, so they may remain without failing the test.
  static const QRegularExpression Designed(QStringLiteral("^#[0-9]+:."));
  QStringList Left;
  auto Objects = Window.findChildren<QObject*>();
  Objects.prepend(&Window);
  for (QObject* Object : Objects)
    for (int I = 0; I < Object->metaObject()->propertyCount(); ++I) {
      const QMetaProperty Property = Object->metaObject()->property(I);
      // Only QString properties are read. Any other property gives an empty string, which never
      // matches.
      const QString Value =
          Property.metaType().id() == QMetaType::QString ? Property.read(Object).toString() : QString();
      // Each hit is listed as object.property=value, so one failure shows every leftover at once.
      if (Designed.match(Value).hasMatch()) Left << Object->objectName() + '.' + Property.name() + '=' + Value;
    }
  return Left;
}

}  // namespace

// Each test gets a fresh window and a fresh service from init. cleanup destroys the window, so no
// recorded window outlives its test.
class TTranslationTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TSampleWindow> Window;
  TTranslation Service;

 private slots:
  void init() {
    Window = std::make_unique<TSampleWindow>();
    // Replacing the service drops the records of the previous test's window.
    Service = TTranslation();
  }
  void cleanup() { Window.reset(); }

  void recordsDesignTextsAndLeavesOthers_data() {
    QTest::addColumn<QString>("Object");
    QTest::addColumn<QByteArray>("Property");
    QTest::addColumn<QString>("Default");
    QTest::newRow("button") << "btnOk" << QByteArray("text") << "OK";
    QTest::newRow("empty default") << "btnOk" << QByteArray("toolTip") << "";
    QTest::newRow("id not a number") << "lbNotANumber" << QByteArray("text") << "Name";
    QTest::newRow("three characters") << "lbTooShort" << QByteArray("text") << "#2:";
    QTest::newRow("colon second") << "lbEarlyColon" << QByteArray("text") << "#:abc";
    QTest::newRow("style sheet") << "btnOk" << QByteArray("styleSheet") << "#btnOk:hover { color: red }";
    QTest::newRow("window title") << "TSample" << QByteArray("windowTitle") << "Add items";
    QTest::newRow("menu title") << "File1" << QByteArray("title") << "&File";
    QTest::newRow("action") << "Exit1" << QByteArray("text") << "&Quit";
    QTest::newRow("placeholder") << "edFilter" << QByteArray("placeholderText") << "Filter :";
    QTest::newRow("owned dialog") << "TChild" << QByteArray("windowTitle") << "Extract";
  }
  // CollectForms alone must cut each well-formed "#id:" prefix down to its default and leave
  // malformed strings as written. It must do this without sending a refill event.
  void recordsDesignTextsAndLeavesOthers() {
    QFETCH(QString, Object);
    QFETCH(QByteArray, Property);
    QFETCH(QString, Default);
    Service.CollectForms();
    QCOMPARE(Named(*Window, Object)->property(Property.constData()).toString(), Default);
    QCOMPARE(Window->Refills, 0);
  }

  // Chinese and then English over the same recorded ids, and Chinese again.
  void languagesAreWrittenOverTheRecordedIds_data() {
    QTest::addColumn<QString>("Object");
    QTest::addColumn<QByteArray>("Property");
    QTest::addColumn<QString>("Chinese");
    QTest::addColumn<QString>("English");
    QTest::newRow("#2:OK") << "btnOk" << QByteArray("text") << "确定"
                           << "OK";
    QTest::newRow("#862:") << "btnOk" << QByteArray("toolTip") << "是否显示工具栏"
                           << "Show the toolbar or not";
    QTest::newRow("#4:&Help") << "lbHelp" << QByteArray("text") << "说明(&H)"
                              << "&Help";
    QTest::newRow("status tip") << "lbHelp" << QByteArray("statusTip") << "加入"
                                << "Add";
    QTest::newRow("#x1:Name") << "lbNotANumber" << QByteArray("text") << "Name"
                              << "Name";
    QTest::newRow("#2:") << "lbTooShort" << QByteArray("text") << "#2:"
                         << "#2:";
    QTest::newRow("#:abc") << "lbEarlyColon" << QByteArray("text") << "#:abc"
                           << "#:abc";
    QTest::newRow("id without text") << "lbNoText" << QByteArray("text") << "Keep me"
                                     << "Keep me";
    QTest::newRow("window title") << "TSample" << QByteArray("windowTitle") << "加入项目"
                                  << "Add items";
    QTest::newRow("menu title") << "File1" << QByteArray("title") << "文件(&F)"
                                << "&File";
    QTest::newRow("menu action") << "Exit1" << QByteArray("text") << "退出(&Q)"
                                 << "&Quit";
    QTest::newRow("action status tip") << "Exit1" << QByteArray("statusTip") << "关闭本软件"
                                       << "Close this program";
    QTest::newRow("placeholder") << "edFilter" << QByteArray("placeholderText") << "筛选 :"
                                 << "Filter :";
    QTest::newRow("what's this") << "edFilter" << QByteArray("whatsThis") << "过滤文件?"
                                 << "Filter the files?";
    QTest::newRow("owned dialog") << "TChild" << QByteArray("windowTitle") << "解压缩"
                                  << "Extract";
  }
  // Switching to English and back shows that the recorded ids are kept after the first write. If
  // the plain Chinese texts were read again instead, the later switches would find no ids and
  // change nothing.
  void languagesAreWrittenOverTheRecordedIds() {
    QFETCH(QString, Object);
    QFETCH(QByteArray, Property);
    QFETCH(QString, Chinese);
    QFETCH(QString, English);
    QObject* Found = Named(*Window, Object);
    Service.CollectForms();
    Service.SetLanguage(lgChinese);
    QCOMPARE(Found->property(Property.constData()).toString(), Chinese);
    Service.SetLanguage(lgEnglish);
    QCOMPARE(Found->property(Property.constData()).toString(), English);
    Service.SetLanguage(lgChinese);
    QCOMPARE(Found->property(Property.constData()).toString(), Chinese);
  }

  // After one Chinese translation, no designed text may remain anywhere in the window, its dialog
  // or its menu.
  void noDesignTextIsLeftAndUnnamedWidgetsKeepTheirOwn() {
    Service.CollectForms();
    Service.SetLanguage(lgChinese);
    QCOMPARE(DesignTextsLeft(*Window), QStringList());
    QStringList Unnamed;
    // Direct children only, in creation order: these are the two unnamed labels.
    for (QLabel* Label : Window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      if (Label->objectName().isEmpty()) Unnamed << Label->text();
    QCOMPARE(Unnamed, (QStringList{QStringLiteral("取消"), QStringLiteral("解压")}));
    // The menu is reached through its window, not as a window of its own.
    QCOMPARE(Window->findChild<QMenu*>(QStringLiteral("File1"))->menuAction()->text(), QStringLiteral("文件(&F)"));
  }

  // Each SetLanguage and each TranslateForm sends one refill event to a recorded window.
  void eachTranslationRefillsTheItemLists() {
    Service.CollectForms();
    Service.SetLanguage(lgChinese);
    // One refill, from the single SetLanguage.
    QCOMPARE(Window->Refills, 1);
    // From here on, ItemsOfText looks texts up in this service.
    desktop::SetTextSource([this](int Id) { return Service.TextById(Id); });
    Service.TranslateForm(*Window);
    QCOMPARE(Window->Refills, 2);
    // Text 911 holds five items separated by carriage returns, so the box gets five entries.
    QCOMPARE(Window->cbComprLevel->count(), 5);
    QCOMPARE(Window->cbComprLevel->itemText(0), QStringLiteral("最大 (最慢)"));
    Service.SetLanguage(lgEnglish);
    // The English refill replaces all five items, and the last one is "None".
    QCOMPARE(Window->cbComprLevel->itemText(4), QStringLiteral("None"));
    // An id with no text gives an empty list, not a list with one empty item.
    QCOMPARE(desktop::ItemsOfText(9999), QStringList());
    // Reset, so later tests do not look texts up through this test's service.
    desktop::SetTextSource({});
  }

  // SetLanguage rewrites only windows recorded by CollectForms. Before collecting, nothing changes
  // and no refill is sent.
  void windowsWithoutARecordAreLeftAlone() {
    Service.SetLanguage(lgChinese);  // nothing collected yet
    QCOMPARE(Window->findChild<QPushButton*>(QStringLiteral("btnOk"))->text(), QStringLiteral("#2:OK"));
    QCOMPARE(Window->Refills, 0);
    Service.CollectForms();
    // Created after the collection, so it has no record and keeps its designed title, while the
    // earlier window is translated.
    QWidget Late;
    Late.setObjectName(QStringLiteral("TLate"));
    Late.setWindowTitle(QStringLiteral("#2:OK"));
    Service.SetLanguage(lgChinese);
    QCOMPARE(Late.windowTitle(), QStringLiteral("#2:OK"));
    QCOMPARE(Window->windowTitle(), QStringLiteral("加入项目"));
  }

  // Loads the program-wide service returned by Translation() and answers the core lookup through
  // TranslatedText. Both the single text and the split items come from that table.
  void programServiceAnswersTheCoreLookup() {
    Translation().LoadLanguage(lgChinese);
    desktop::SetTextSource(TranslatedText);
    QCOMPARE(desktop::TextById(738), QStringLiteral("操作尚未完成, 请等待, 或者按[取消]来中断正在进行的操作。"));
    QCOMPARE(desktop::ItemsOfText(910),
             (QStringList{QStringLiteral("无"), QStringLiteral("完整"), QStringLiteral("相对")}));
    desktop::SetTextSource({});
  }
};

// QTEST_MAIN rather than the GUI-less main, because the test builds widgets and so needs a
// QApplication.
QTEST_MAIN(TTranslationTest)
#include "translation_test.moc"
