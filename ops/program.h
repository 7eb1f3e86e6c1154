// The box program as it runs: every window and every command, built once in
// the order their connections need (a command that hands work to another is
// built after it) and taken apart in the reverse one, and the archive
// component's questions (overwrites, keys, errors) put to the user in Qt
// dialogs while it lives. main() and the tests of the program hold the same
// composition. One program at a time, on the user-interface thread.
//
//   zindora::ops::TProgram Program(ExeFolder);
//   if (!Program.Windows.Main.OpenBox()) return 1;
//   Program.Windows.Start();
//   Program.Translate(LanguageSetting());
#pragma once

#include <QString>

#include "app/program_windows.h"
#include "app/qt_dialogs.h"
#include "engine/language.h"
#include "ops/add_command.h"
#include "ops/add_dialog_command.h"
#include "ops/delete_command.h"
#include "ops/drag_out.h"
#include "ops/extract_command.h"
#include "ops/find_command.h"
#include "ops/information_command.h"
#include "ops/open_command.h"
#include "ops/sfx_command.h"

namespace zindora::ops {

class TProgram {
 public:
  // ExeFolder: where the box lives, as the main window takes it.
  explicit TProgram(const QString& ExeFolder = {});
  // The questions go back to the handler that was there before.
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Once every window exists: the program's texts, Qt's and the archive
  // component's messages (its overwrite and error questions among them)
  // all in the table language of Language.
  void Translate(TLanguage Language);

  app::TProgramWindows Windows;
  TExtractCommand Extract;
  TDragOut DragOut;
  TDeleteCommand Delete;
  TAddCommand Add;
  TAddDialogCommand AddDialog;
  TOpenCommand Open;
  TInformationCommand Information;
  TFindCommand Find;
  TSelfExtractorCommand SelfExtractor;

 private:
  app::TQtDialogs FDialogs;
  TDialogHandler* FFormerDialogs;
};

}  // namespace zindora::ops
