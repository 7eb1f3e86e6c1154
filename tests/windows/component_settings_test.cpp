// The component's settings that one operation changes come back by
// themselves, however the operation ends.
#include <QDir>
#include <QTest>

#include <stdexcept>

#include "session/box_session.h"

using namespace zindora;
using zindora::desktop::TBoxSession;
using zindora::desktop::TComponentSettingsScope;

// Changes several archiver settings inside a TComponentSettingsScope, leaves the scope by
// throwing, and checks that every setting comes back.
class TComponentSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void AnOperationThatFailsLeavesTheSettingsAsTheyWere() {
    TBoxSession Session(QDir::tempPath());
    TArchiver& Box = Session.Archiver1;
    const TOptions Options = Box.Options();
    const TRestoreAction RestoreAction = Box.RestoreAction();
    int Handled = 0;
    Box.OnError = [&Handled](TArchiverRoot&, const std::exception&, const TFileEntry&, TErrorAction&) { ++Handled; };
    try {
      const TComponentSettingsScope Settings(Box);
      Box.SetOptions(TOptions{oEncryptFiles});
      Box.SetRestoreAction(raOverwrite);
      Box.SetExtractPath("/elsewhere");
      Box.SetPathStorage(psWhole);
      Box.SetCompressionLevel(clMaximum);
      Box.SetFilter("*.txt");
      // Clearing the handler also checks that the scope restores callbacks as well as plain
      // values.
      Box.OnError = nullptr;
      throw std::runtime_error("the operation failed");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(Box.Options() == Options);
    QCOMPARE(Box.RestoreAction(), RestoreAction);
    // These four are compared with fixed values, not snapshots, so the test expects the session's
    // archiver to start with them.
    QCOMPARE(Box.ExtractPath(), std::string());
    QCOMPARE(Box.PathStorage(), psRelative);
    QCOMPARE(Box.CompressionLevel(), clNormal);
    QCOMPARE(Box.Filter(), std::string("*.*"));
    QVERIFY(Box.OnError);
    TErrorAction Action = eaAsk;
    // Calling the restored handler proves it is the original lambda, not merely some handler that
    // is set.
    Box.OnError(Box, std::runtime_error("x"), TFileEntry{}, Action);
    QCOMPARE(Handled, 1);
  }
};

QTEST_MAIN(TComponentSettingsTest)
#include "component_settings_test.moc"
