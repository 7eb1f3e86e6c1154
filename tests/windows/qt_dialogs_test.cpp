// The engine's questions as Qt dialogs: the answer of each button, closing
// a box, the queries' edited text, and the window that owns a dialog.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "session/qt_dialogs.h"
#include "translation/text_lookup.h"

using zindora::desktop::TQtDialogs;

namespace {

// Runs Act on the dialog that the next event finds in front.
void OnNextDialog(std::function<void(QWidget*)> Act) {
  // A zero-delay timer fires in the event loop that the dialog's exec runs, so the modal widget in
  // front is then the dialog.
  QTimer::singleShot(0, [Act = std::move(Act)] {
    QWidget* Dialog = QApplication::activeModalWidget();
    QVERIFY(Dialog != nullptr);
    Act(Dialog);
  });
}

// Compares the shown text with its mnemonic ampersand, so labels are written as "&Yes". Returns
// null when no button matches.
QPushButton* ButtonLabelled(QWidget* Dialog, const QString& Label) {
  for (QPushButton* Button : Dialog->findChildren<QPushButton*>())
    if (Button->text() == Label) return Button;
  return nullptr;
}

// Presses the button Label, or Escape where Label is empty.
void Answer(QWidget* Dialog, const QString& Label) {
  if (Label.isEmpty()) {
    // Escape shows which answer each dialog gives to being closed.
    QTest::keyClick(Dialog, Qt::Key_Escape);
    return;
  }
  QPushButton* Button = ButtonLabelled(Dialog, Label);
  QVERIFY2(Button != nullptr, qPrintable(Label));
  QTest::mouseClick(Button, Qt::LeftButton);
}

}  // namespace

// One TQtDialogs serves every test. Each test posts its answer before making the call, because the
// call does not return until the dialog closes.
class TQtDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // The caption is the table's note caption; sizes read as in the box list.
  void initTestCase() {
    // Every other id reads as an empty string.
    zindora::desktop::SetTextSource([](int Id) {
      return Id == 3040 ? QStringLiteral("提示") : Id == 724 ? QStringLiteral("%.0n Bytes") : QString();
    });
  }
  void MessageBoxAnswers_data();
  void MessageBoxAnswers();
  void MessageBoxBelongsToTheWindowInFront();
  void OverwriteAndContinueAnswers_data();
  void OverwriteAndContinueAnswers();
  void QueriesHandBackTheEditedText_data();
  void QueriesHandBackTheEditedText();

 private:
  TQtDialogs FDialogs;
};

// Buttons is a set of the engine's button flags. Pressed is the label as Qt shows it, or empty for
// Escape.
void TQtDialogsTest::MessageBoxAnswers_data() {
  QTest::addColumn<unsigned>("Buttons");
  QTest::addColumn<QString>("Pressed");
  QTest::addColumn<int>("Expected");
  using namespace zindora;
  QTest::newRow("OK") << mbOK << "OK" << mrOk;
  QTest::newRow("no of yes/no") << (mbYes | mbNo) << "&No" << mrNo;
  QTest::newRow("yes of yes/no/cancel") << (mbYes | mbNo | mbCancel) << "&Yes" << mrYes;
  // Escape maps to cancel where the box has a cancel button, and to no where it has only yes and
  // no.
  QTest::newRow("escape on yes/no/cancel cancels") << (mbYes | mbNo | mbCancel) << "" << mrCancel;
  QTest::newRow("escape on yes/no says no") << (mbYes | mbNo) << "" << mrNo;
  QTest::newRow("retry of abort/retry/ignore") << (mbAbort | mbRetry | mbIgnore) << "Retry" << mrRetry;
  // A set with no layout of its own falls back to a single OK button.
  QTest::newRow("buttons without a layout show OK") << mbIgnore << "OK" << mrOk;
}

void TQtDialogsTest::MessageBoxAnswers() {
  QFETCH(unsigned, Buttons);
  QFETCH(QString, Pressed);
  QFETCH(int, Expected);
  QString Caption;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  OnNextDialog([&](QWidget* Dialog) {
    auto* Box = qobject_cast<QMessageBox*>(Dialog);
    QVERIFY(Box != nullptr);
    Caption = Box->windowTitle();
    Icon = Box->icon();
    Answer(Dialog, Pressed);
  });
  // MessageBox blocks in the dialog's loop until the posted answer presses a button.
  QCOMPARE(FDialogs.MessageBox("Disk full", zindora::mtError, Buttons), Expected);
  QCOMPARE(Caption, QStringLiteral("提示"));
  // An error is shown with the warning icon.
  QCOMPARE(Icon, QMessageBox::Warning);
}

void TQtDialogsTest::MessageBoxBelongsToTheWindowInFront() {
  QWidget Front;
  Front.show();
  Front.activateWindow();
  // Front must be the active window before the box opens, since the box's parent is expected to be
  // Front.
  QVERIFY(QTest::qWaitForWindowActive(&Front));
  QWidget* Owner = nullptr;
  OnNextDialog([&Owner](QWidget* Dialog) {
    Owner = Dialog->parentWidget();
    Answer(Dialog, "OK");
  });
  QCOMPARE(FDialogs.MessageBox("Done", zindora::mtInformation, zindora::mbOK), zindora::mrOk);
  QCOMPARE(Owner, &Front);
}

void TQtDialogsTest::OverwriteAndContinueAnswers_data() {
  QTest::addColumn<bool>("Overwrite");
  QTest::addColumn<QString>("Pressed");
  QTest::addColumn<int>("Expected");
  using namespace zindora;
  QTest::newRow("replace this one") << true << "&Yes" << qrYes;
  QTest::newRow("replace all") << true << "Yes to &All" << qrYesToAll;
  QTest::newRow("skip this one") << true << "&No" << qrNo;
  QTest::newRow("stop replacing") << true << "&Cancel" << qrCancel;
  // After an error the same buttons ask whether to go on. No there means stopping, so it answers
  // qrCancel.
  QTest::newRow("go on after the error") << false << "&Yes" << qrYes;
  QTest::newRow("go on after every error") << false << "Yes to &All" << qrYesToAll;
  QTest::newRow("no stops the operation") << false << "&No" << qrCancel;
}

void TQtDialogsTest::OverwriteAndContinueAnswers() {
  QFETCH(bool, Overwrite);
  QFETCH(QString, Pressed);
  QFETCH(int, Expected);
  QString Text;
  OnNextDialog([&](QWidget* Dialog) {
    Text = qobject_cast<QMessageBox*>(Dialog)->text();
    Answer(Dialog, Pressed);
  });
  if (Overwrite) {
    zindora::TQueryOverwriteParams Params;
    Params.ExistingName = "/home/me/old.txt";
    Params.NewName = "box/new.txt";
    // 1234567 must appear grouped as 1,234,567, through the size format set in initTestCase.
    Params.ExistingSize = 1234567;
    QCOMPARE(FDialogs.QueryFileOverwrite(Params), Expected);
    QVERIFY(Text.contains("/home/me/old.txt"));
    QVERIFY(Text.contains("box/new.txt"));
    QVERIFY(Text.contains("1,234,567"));
  } else {
    zindora::TQueryContinueParams Params;
    Params.ErrorText = "CRC error";
    Params.EntryName = "docs/a.txt";
    QCOMPARE(FDialogs.QueryContinue(Params), Expected);
    QVERIFY(Text.contains("CRC error"));
    QVERIFY(Text.contains("docs/a.txt"));
  }
}

void TQtDialogsTest::QueriesHandBackTheEditedText_data() {
  QTest::addColumn<bool>("Password");
  QTest::addColumn<bool>("Accept");
  QTest::newRow("name, OK") << false << true;
  QTest::newRow("name, cancelled") << false << false;
  QTest::newRow("key, OK") << true << true;
  QTest::newRow("key, cancelled") << true << false;
}

void TQtDialogsTest::QueriesHandBackTheEditedText() {
  QFETCH(bool, Password);
  QFETCH(bool, Accept);
  QLineEdit::EchoMode Echo = QLineEdit::Normal;
  OnNextDialog([&](QWidget* Dialog) {
    auto* Edit = Dialog->findChild<QLineEdit*>();
    QVERIFY(Edit != nullptr);
    Echo = Edit->echoMode();
    // Typed keys replace the text; the Chinese word comes as an input method
    // would commit it.
    Edit->selectAll();
    Edit->insert(QStringLiteral("秘密"));
    QTest::keyClicks(Edit, " key");
    // Return accepts and Escape cancels; on cancel, Value must keep "before".
    QTest::keyClick(Edit, Accept ? Qt::Key_Return : Qt::Key_Escape);
  });
  std::string Value = "before";
  // Both queries hand the edited text back through Value and return whether the dialog was
  // accepted.
  const bool Answered = Password ? FDialogs.PasswordQuery("Key", "Enter the key:", Value)
                                 : FDialogs.InputQuery("Rename", "New name:", Value);
  QCOMPARE(Answered, Accept);
  QCOMPARE(QString::fromStdString(Value), Accept ? QStringLiteral("秘密 key") : QStringLiteral("before"));
  // Only the key query hides what is typed.
  QCOMPARE(Echo, Password ? QLineEdit::Password : QLineEdit::Normal);
}

QTEST_MAIN(TQtDialogsTest)
#include "qt_dialogs_test.moc"
