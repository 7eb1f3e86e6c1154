// zindora: the compression box on a removable drive. It starts quietly, with
// only the floating window on screen; one instance runs per user.
#include <QApplication>
#include <QMessageBox>

#include <iostream>

#include "lists/icons.h"
#include "program/program.h"
#include "program/single_instance.h"
#include "program/termination_signal.h"
#include "support/system_error.h"
#include "support/temp_files.h"
#include "translation/text_lookup.h"
#include "translation/translation.h"

namespace {

const QString kInstanceName = QStringLiteral("talbo_kmvq");

}  // namespace

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  zindora::FailWritesPastFileSizeLimit();
  QApplication::setApplicationName(QStringLiteral("Zindora"));
  // The floating window stays when the main window is closed; the program
  // ends with an accepted close of the main window only.
  QApplication::setQuitOnLastWindowClosed(false);

  // What is said before the windows exist (a refused start) is said in the
  // user's language too.
  zindora::desktop::UseLanguage(zindora::desktop::TableLanguage(zindora::desktop::LanguageSetting()));
  zindora::desktop::TSingleInstance Instance(kInstanceName);
  switch (Instance.Claim()) {
    case zindora::desktop::TSingleInstance::TClaim::First:
      break;
    case zindora::desktop::TSingleInstance::TClaim::AnotherRuns:
      // Nothing of our own is shown: the running one shows its main window.
      return 0;
    case zindora::desktop::TSingleInstance::TClaim::Refused:
      // Never a silent end: on the terminal it was started from, too.
      std::cerr << qPrintable(Instance.Refusal()) << '\n';
      QMessageBox::warning(nullptr, zindora::desktop::NoteCaption(), Instance.Refusal());
      return 1;
  }
  // Plaintext copies that a crashed or killed run left behind.
  zindora::RemoveStaleTempFolders();

  // The start script of a portable folder names the folder: started through
  // the system's loader (a stick without execute bits), the program's own
  // path is the loader's.
  const QString ProgramFolder = qEnvironmentVariable("ZINDORA_PROGRAM_DIR");
  zindora::desktop::UseCarriedIconThemeWhereNeeded(ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                           : ProgramFolder);
  zindora::desktop::TProgram Program(ProgramFolder);
  zindora::desktop::TProgramWindows& Windows = Program.Windows;
  // At logout the private folder, in memory, goes with the session: edited
  // copies are put aside first, for the next start to offer back.
  const zindora::desktop::TTerminationSignal Termination;
  QObject::connect(&Termination, &zindora::desktop::TTerminationSignal::Received, &Application, [&Program](int Signal) {
    Program.Open.OpenedCopies().PutAsideChanged();
    zindora::desktop::TTerminationSignal::EndAsSignalled(Signal);
  });
  QObject::connect(&Instance, &zindora::desktop::TSingleInstance::ShowRequested, &Windows.Main,
                   &zindora::desktop::TMain::ShowMainWindow);
  // Not quit(): that asks every window to close first, and the floating
  // window refuses, so the program would go on running.
  QObject::connect(&Windows.Main, &zindora::desktop::TMain::Closed, &Application, [] { QCoreApplication::exit(0); });
  Instance.SetStateReporter([&Windows] { return Windows.VisibilityReport(); });
  // Every window exists now: record their designed texts, then write the
  // chosen language over them. The core asks the same table for its texts,
  // so the box opens, and says why it cannot, in that language.
  Program.Translate(zindora::desktop::LanguageSetting());
  // The program works in its box: without it (a locked file, a write
  // protected drive) there is nothing to show.
  if (!Windows.Main.OpenBox()) return 1;
  Windows.Start();
  // Edits that a killed run (a logout, a crash) could not offer back.
  Program.Open.OfferCopiesLeftBehind();

  return QApplication::exec();
}
