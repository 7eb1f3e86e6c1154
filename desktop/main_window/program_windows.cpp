/*
 * Builds the program's windows around one box session and connects them. The archiver's crypt-key
 * prompts go to the key dialog and progress reports go to the progress dialog. The Help and About
 * dialogs open modally both from the main window's actions and from the floating window's
 * requests. Start shows the floating window.
 */
#include "main_window/program_windows.h"

#include <QAction>

#include "main_window/operation_feedback.h"

namespace zindora::desktop {

namespace {

QString Visibility(const QWidget& Window) {
  return Window.isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden");
}

}  // namespace

TProgramWindows::TProgramWindows(TBoxSession& Session)
    : Main(Session), AboutBox(&Main), EnterCryptKey(&Main), FrmMin(Main), FrmHelp(&Main) {
  AttachCryptKeyPrompts(Session.Archiver1, EnterCryptKey);
  Main.Feedback().SetProgressWindow(&FrmPross);
  QObject::connect(Main.Action(TMain::TCommand::Help), &QAction::triggered, &FrmHelp, &QDialog::exec);
  QObject::connect(Main.Action(TMain::TCommand::About), &QAction::triggered, &AboutBox, &QDialog::exec);
  QObject::connect(&FrmMin, &TFrmMin::HelpRequested, &FrmHelp, &QDialog::exec);
  QObject::connect(&FrmMin, &TFrmMin::AboutRequested, &AboutBox, &QDialog::exec);
}

void TProgramWindows::Start() { FrmMin.show(); }

QString TProgramWindows::VisibilityReport() const {
  return QStringLiteral("main=%1 floating=%2").arg(Visibility(Main), Visibility(FrmMin));
}

}  // namespace zindora::desktop
