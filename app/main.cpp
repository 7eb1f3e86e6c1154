// zindora: the compression box on a removable drive. It starts quietly, with
// only the floating window on screen; one instance runs per user.
#include <QApplication>
#include <QMessageBox>

#include <iostream>

#include "app/program_windows.h"
#include "app/qt_dialogs.h"
#include "app/single_instance.h"
#include "ops/add_command.h"
#include "ops/add_dialog_command.h"
#include "ops/delete_command.h"
#include "ops/drag_out.h"
#include "ops/extract_command.h"
#include "ops/find_command.h"
#include "ops/information_command.h"
#include "ops/open_command.h"
#include "ops/sfx_command.h"
#include "ops/translation.h"
#include "support/temp_files.h"

namespace {

const QString kInstanceName = QStringLiteral("talbo_kmvq");

}  // namespace

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zindora"));
  // The floating window stays when the main window is closed; the program
  // ends with an accepted close of the main window only.
  QApplication::setQuitOnLastWindowClosed(false);

  zindora::app::TSingleInstance Instance(kInstanceName);
  switch (Instance.Claim()) {
    case zindora::app::TSingleInstance::TClaim::First:
      break;
    case zindora::app::TSingleInstance::TClaim::AnotherRuns:
      // Nothing of our own is shown: the running one shows its main window.
      return 0;
    case zindora::app::TSingleInstance::TClaim::Refused:
      // Never a silent end: on the terminal it was started from, too.
      std::cerr << qPrintable(Instance.Refusal()) << '\n';
      QMessageBox::warning(nullptr, QStringLiteral("提示"), Instance.Refusal());
      return 1;
  }
  // Plaintext copies that a crashed or killed run left behind.
  zindora::RemoveStaleTempFolders();
  zindora::app::TQtDialogs Dialogs;
  zindora::SetDialogHandler(&Dialogs);

  // The start script of a portable folder names the folder: started through
  // the system's loader (a stick without execute bits), the program's own
  // path is the loader's.
  zindora::app::TProgramWindows Windows(qEnvironmentVariable("ZINDORA_PROGRAM_DIR"));
  zindora::ops::TExtractCommand Extract(Windows.Main);
  const zindora::ops::TDragOut DragOut(Windows.Main, Extract);
  zindora::ops::TDeleteCommand Delete(Windows.Main);
  zindora::ops::TAddCommand Add(Windows.Main, Windows.FrmMin);
  const zindora::ops::TAddDialogCommand AddDialog(Windows.Main, Add);
  const zindora::ops::TOpenCommand Open(Windows.Main, Add, Delete);
  const zindora::ops::TInformationCommand Information(Windows.Main);
  zindora::ops::TFindCommand Find(Windows.Main, Windows.FrmMin);
  const zindora::ops::TSelfExtractorCommand SFX(Windows.Main);
  QObject::connect(&Instance, &zindora::app::TSingleInstance::ShowRequested, &Windows.Main,
                   &zindora::app::TMain::ShowMainWindow);
  // Not quit(): that asks every window to close first, and the floating
  // window refuses, so the program would go on running.
  QObject::connect(&Windows.Main, &zindora::app::TMain::Closed, &Application, [] { QCoreApplication::exit(0); });
  Instance.SetStateReporter([&Windows] { return Windows.VisibilityReport(); });
  // The program works in its box: without it (a locked file, a write
  // protected drive) there is nothing to show.
  if (!Windows.Main.OpenBox()) return 1;
  Windows.Start();
  // Every window exists now: record their designed texts, then write the
  // chosen language over them. The core asks the same table for its texts.
  zindora::ops::TranslateProgram(zindora::ops::LanguageSetting());

  const int ExitCode = QApplication::exec();
  zindora::SetDialogHandler(nullptr);
  return ExitCode;
}
