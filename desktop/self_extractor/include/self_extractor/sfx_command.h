// The command that makes the open archive into a self-extracting program
// (Ctrl+K): the user sets up the program in TSFXConfig, then the main
// window's SFX generator writes it beside the archive with the extension
// ".exe". The comments set up there also go into a new, empty ".exe"
// archive (Ctrl+N).
//
//   TSelfExtractorCommand SFX(Windows.Main);
#pragma once

#include <QObject>

#include "main_window/main_window.h"
#include "self_extractor/sfx_config.h"
#include "session/box_session.h"

namespace zindora::desktop {

class TSelfExtractorCommand : public QObject {
  Q_OBJECT

 public:
  TSelfExtractorCommand(TBoxSession& Session, TMain& Main);

  void MakeEXEfile1Click();

  [[nodiscard]] TSFXConfig& Config() { return FConfig; }

 private:
  TBoxSession& FSession;
  TMain& FMain;
  TSFXConfig FConfig;
};

}  // namespace zindora::desktop
