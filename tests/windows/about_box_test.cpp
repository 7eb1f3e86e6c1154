// The about box's links: pointing underlines them, a click hands the mail
// address or the web address to the desktop.
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include "main_window/about_box.h"
#include "windows/form_control.h"

// Clicks the about box's labels and checks which URLs reach the desktop. While the tests run, this
// object takes the place of the mail and web handlers, so each opened URL is added to FOpened
// instead of starting a program.
class TAboutBoxTest : public QObject {
  Q_OBJECT

 public slots:
  // Stands for the desktop's mail program and browser.
  void OpenUrl(const QUrl& Url) { FOpened << Url; }

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void LinksOpenThroughTheDesktop_data();
  void LinksOpenThroughTheDesktop();
  void PointingUnderlinesALink();

 private:
  QList<QUrl> FOpened;
};

void TAboutBoxTest::initTestCase() {
  // setUrlHandler names the slot as a string, so OpenUrl must stay a slot under that exact name
  // for openUrl calls on either scheme to reach it.
  for (const char* Scheme : {"mailto", "https"}) QDesktopServices::setUrlHandler(Scheme, this, "OpenUrl");
}

void TAboutBoxTest::cleanupTestCase() {
  // Unregisters both schemes so the handlers do not outlive this test object.
  for (const char* Scheme : {"mailto", "https"}) QDesktopServices::unsetUrlHandler(Scheme);
}

void TAboutBoxTest::LinksOpenThroughTheDesktop_data() {
  QTest::addColumn<QString>("LabelName");
  QTest::addColumn<QString>("Prefix");
  QTest::newRow("e-mail") << "EmailLabel"
                          << "mailto:";
  // The web label's text is already the full URL, so its prefix is an empty string; being empty
  // and not null, it still expects one URL.
  QTest::newRow("web site") << "WebLabel"
                            << "";
  QTest::newRow("the maker's name is no link") << "Maker" << QString();
}

void TAboutBoxTest::LinksOpenThroughTheDesktop() {
  QFETCH(QString, LabelName);
  QFETCH(QString, Prefix);
  zindora::desktop::TAboutBox About;
  About.show();
  QVERIFY(QTest::qWaitForWindowExposed(&About));
  auto* Label = About.findChild<QLabel*>(LabelName);
  QVERIFY(Label != nullptr);
  // FOpened lives across data rows, so it is cleared to count only this click.
  FOpened.clear();
  QTest::mouseClick(Label, Qt::LeftButton);
  if (Prefix.isNull()) {
    QVERIFY(FOpened.isEmpty());
    return;
  }
  // For example, if the e-mail label reads x@y, exactly one URL, mailto:x@y, is expected.
  QCOMPARE(FOpened, QList<QUrl>({QUrl(Prefix + Label->text())}));
}

void TAboutBoxTest::PointingUnderlinesALink() {
  zindora::desktop::TAboutBox About;
  About.show();
  QLabel* Web = Control<QLabel>(About, "WebLabel");
  // The local, window and global positions are given directly, so the label gets an enter event
  // without the real pointer moving.
  QEnterEvent Enter(QPointF(2, 2), QPointF(2, 2), Web->mapToGlobal(QPointF(2, 2)));
  QCoreApplication::sendEvent(Web, &Enter);
  QVERIFY(Web->font().underline());
  // Only the label being pointed at is underlined.
  QVERIFY(!Control<QLabel>(About, "EmailLabel")->font().underline());
  QEvent Leave(QEvent::Leave);
  QCoreApplication::sendEvent(Web, &Leave);
  QVERIFY(!Web->font().underline());
}

QTEST_MAIN(TAboutBoxTest)
#include "about_box_test.moc"
