/*
 * Builds the windows, then each command in member order, handing each the windows and the commands
 * it passes work to.
 */
#include "ops/program.h"

namespace zindora::ops {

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
      SelfExtractor(Windows.Main) {}

}  // namespace zindora::ops
