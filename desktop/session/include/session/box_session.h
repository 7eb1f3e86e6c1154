// The box the program works in, apart from any window: the archive component
// Archiver1 with the program's settings, the self-extractor stub it writes
// programs with, the folder the box lives in, opening and closing, and
// whether the box is busy (an operation of Archiver1 runs, or a program
// launched from the box does). The program holds one for its whole run; the
// windows and the commands receive it.
//
//   TBoxSession Session(ExeFolder);
//   if (!Session.OpenArchiveFile(Session.BoxFileName())) ...
//   { TComponentSettingsScope Scope(Session.Archiver1); Session.Archiver1.SetOptions(...); ... }
#pragma once

#include <QObject>
#include <QString>

#include "engine/archiver.h"
#include "engine/sfx_generator.h"

namespace zindora::desktop {

// The box's file beside the program.
inline constexpr char16_t kBoxFileName[] = u"Tavelin.dat";

class TBoxSession : public QObject {
  Q_OBJECT

 public:
  // ExeFolder is where the box lives; empty means the program's own folder
  // (tests pass a temporary folder so no box is made beside the test).
  explicit TBoxSession(const QString& ExeFolder = {});
  // Closes the box while the handlers the windows gave the component can
  // still reach them.
  ~TBoxSession() override;
  TBoxSession(const TBoxSession&) = delete;
  TBoxSession& operator=(const TBoxSession&) = delete;

  // Writes the self-extractor stub and its settings into the programs that
  // Archiver1 makes, and reads their sizes when an ".exe" archive opens.
  TSFXGenerator SFXGenerator1;
  TArchiver Archiver1;
  // The program's folder with a trailing "/": the box lives there.
  const QString ExeDir;

  // The box Tavelin.dat in ExeDir.
  [[nodiscard]] QString BoxFileName() const;
  // Opens the archive Name in Archiver1; false, with it closed, when it cannot.
  bool OpenArchiveFile(const QString& Name);
  // Closes the open archive, after BoxClosing has let work kept outside it
  // go back in.
  void CloseArchive();

  // An operation of Archiver1 runs, or a program launched from the box does.
  [[nodiscard]] bool IsBusy() const { return Archiver1.IsBusy() || FLaunchedProgramRunning; }
  [[nodiscard]] bool LaunchedProgramRunning() const { return FLaunchedProgramRunning; }
  void SetLaunchedProgramRunning(bool Running) { FLaunchedProgramRunning = Running; }

 signals:
  // The open archive is about to close (the box is left, another archive
  // opened, the program ends): the archive is still open and not busy.
  void BoxClosing();

 private:
  bool FLaunchedProgramRunning = false;
};

// The component's settings for one operation: what a command changes
// (options, restore action, extraction folder, path storage, compression
// level, filter, and the handlers of extracted files, keys and errors) is
// put back when the scope ends, however the operation ends.
class TComponentSettingsScope {
 public:
  explicit TComponentSettingsScope(TArchiver& Archiver);
  ~TComponentSettingsScope();
  TComponentSettingsScope(const TComponentSettingsScope&) = delete;
  TComponentSettingsScope& operator=(const TComponentSettingsScope&) = delete;

 private:
  TArchiver& FArchiver;
  const TOptions FOptions;
  const TRestoreAction FRestoreAction;
  const std::string FExtractPath;
  const TPathStorage FPathStorage;
  const TCompressionLevel FCompressionLevel;
  const std::string FFilter;
  const TFileExtractedEvent FOnFileExtracted;
  const TCryptKeyEvent FOnRequestCryptKey;
  const TErrorEvent FOnError;
};

}  // namespace zindora::desktop
