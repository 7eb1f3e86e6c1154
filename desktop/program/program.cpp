#include "program/program.h"

#include "translation/translation.h"

namespace zindora::desktop {

TProgram::TProgram(const QString& ExeFolder)
    : Windows(ExeFolder),
      Extract(Windows.Main),
      DragOut(Windows.Main, Extract),
      Delete(Windows.Main),
      Add(Windows.Main, Windows.FrmMin),
      AddDialog(Windows.Main, Add),
      Open(Windows.Main, Add, Delete),
      Information(Windows.Main),
      Find(Windows.Main, Windows.FrmMin),
      SelfExtractor(Windows.Main),
      FFormerDialogs(SetDialogHandler(&FDialogs)) {}

TProgram::~TProgram() { SetDialogHandler(FFormerDialogs); }

void TProgram::Translate(TLanguage Language) {
  const TLanguage Table = TableLanguage(Language);
  Windows.Main.Archiver1.SetLanguage(Table);
  TranslateProgram(Table);
}

}  // namespace zindora::desktop
