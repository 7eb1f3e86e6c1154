// The box program as it runs: every window and every command, built once in
// the order their connections need (a command that hands work to another is
// built after it) and taken apart in the reverse one, and the archive
// component's questions (overwrites, keys, errors) put to the user in Qt
// dialogs while it lives. main() and the tests of the program hold the same
// composition. One program at a time, on the user-interface thread.
//
//   zindora::desktop::TProgram Program(ExeFolder);
//   if (!Program.Windows.Main.OpenBox()) return 1;
//   Program.Windows.Start();
//   Program.Translate(LanguageSetting());
#pragma once

#include <QString>

#include "add/add_command.h"
#include "add/add_dialog_command.h"
#include "delete/delete_command.h"
#include "engine/language.h"
#include "extract/drag_out.h"
#include "extract/extract_command.h"
#include "find/find_command.h"
#include "information/information_command.h"
#include "main_window/program_windows.h"
#include "open/open_command.h"
#include "self_extractor/sfx_command.h"
#include "session/qt_dialogs.h"

namespace zindora::desktop {

class TProgram {
 public:
  // ExeFolder: where the box lives (empty: the program's own folder).
  explicit TProgram(const QString& ExeFolder = {});
  // The questions go back to the handler that was there before.
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Once every window exists: the program's texts, Qt's and the archive
  // component's messages (its overwrite and error questions among them)
  // all in the table language of Language.
  void Translate(TLanguage Language);

  // The box, made first and taken apart last: every window and command
  // works on it.
  TBoxSession Session;
  TProgramWindows Windows;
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
  TQtDialogs FDialogs;
  TDialogHandler* FFormerDialogs;
};

}  // namespace zindora::desktop
