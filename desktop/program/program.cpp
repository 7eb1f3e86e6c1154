/*
 * Builds the program's parts in declaration order, handing each one the session, the main window
 * and the commands it passes work to. It also installs the Qt dialog handler for the archive
 * component's questions for as long as the program lives.
 */
#include "program/program.h"

#include "translation/translation.h"

namespace zindora::desktop {

// Members are built in declaration order. FFormerDialogs comes last, so the handler is installed
// only after every command exists.
TProgram::TProgram(const QString& ExeFolder)
    : Session(ExeFolder),
      Windows(Session),
      Extract(Session, Windows.Main),
      DragOut(Session, Windows.Main, Extract),
      Delete(Session, Windows.Main),
      Add(Session, Windows.Main, Windows.FrmMin),
      AddDialog(Session, Windows.Main, Add),
      Open(Session, Windows.Main, Add, Delete),
      Information(Session, Windows.Main),
      Find(Session, Windows.Main, Windows.FrmMin),
      SelfExtractor(Session, Windows.Main),
      FFormerDialogs(SetDialogHandler(&FDialogs)) {}

// Puts back whatever handler was installed before construction.
TProgram::~TProgram() { SetDialogHandler(FFormerDialogs); }

void TProgram::Translate(TLanguage Language) {
  // The archive component and the program's windows both get the same table language.
  const TLanguage Table = TableLanguage(Language);
  Session.Archiver1.SetLanguage(Table);
  TranslateProgram(Table);
}

}  // namespace zindora::desktop
