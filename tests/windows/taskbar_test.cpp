// The main window under a real X server: it asks the window manager to keep
// it off the taskbar, every time it is shown.
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "main_window/main_window.h"
#include "main_window/taskbar.h"

class TTaskbarTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) QSKIP("needs an X server (xvfb-run)");
    QVERIFY(FConfig.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfig.path());
  }

  void MainWindowHasNoTaskbarButton() {
    const QTemporaryDir Folder;
    zindora::desktop::TBoxSession Session(Folder.path());
    zindora::desktop::TMain Main(Session);
    for (int Show = 0; Show < 2; ++Show) {
      Main.ShowMainWindow();
      QVERIFY(QTest::qWaitForWindowExposed(&Main));
      QVERIFY(zindora::desktop::IsKeptOffTaskbar(Main));
      Main.hide();
    }
  }

 private:
  QTemporaryDir FConfig;
};

QTEST_MAIN(TTaskbarTest)
#include "taskbar_test.moc"
