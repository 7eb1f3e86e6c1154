/*
 * Sets up the one archive component the program works with, opens and closes its box, and keeps
 * command-by-command setting changes from lasting. The constructor applies the program's fixed
 * settings to Archiver1 and hands it a pointer to SFXGenerator1. SFXGenerator1 is declared before
 * Archiver1, so it is built before the component and outlives it. TComponentSettingsScope captures
 * the changeable settings and handlers when it is built and writes them back when it is destroyed.
 */
#include "session/box_session.h"

#include <QCoreApplication>
#include <QTimer>

#include "sfx/stub_resource.h"

namespace zindora::desktop {

namespace {

// "dir" becomes "dir/", while "dir/" stays as it is, so ExeDir can be joined directly with a file
// name.
QString WithTrailingSlash(const QString& Folder) { return Folder.endsWith(u'/') ? Folder : Folder + u'/'; }

}  // namespace

TBoxSession::TBoxSession(const QString& ExeFolder)
    : SFXGenerator1(SFXStubResource()),
      ExeDir(WithTrailingSlash(ExeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ExeFolder)) {
  Archiver1.SetBlockSize(65536);
  Archiver1.SetErrorAction(eaAsk);
  Archiver1.SetFilter("*.*");
  // Empty folders are reported too: the list shows them as folders.
  Archiver1.SetOptions(TOptions{oStoreEmptyFolders, oShowEmptyFolders, oCompress, oEraseNewDisk, oConfirmFileDeletion,
                                oEnumerateAfterOpen, oRecurseFolders, oRestorePath, oSecureAccess,
                                oMaintainFileDirectory, oShowBusyMessage});
  Archiver1.SetRestoreAction(raAsk);
  Archiver1.SetAddMode(amAdd);
  Archiver1.SetCompressionLevel(clNormal);
  Archiver1.SetMaxSegmentSize(0);
  Archiver1.SetMinFreeSpace(1048576);
  Archiver1.SetPathStorage(psRelative);
  Archiver1.SetLanguage(lgChinese);
  Archiver1.SetSFXGenerator(&SFXGenerator1);
}

TBoxSession::~TBoxSession() {
  try {
    Archiver1.Close();
  } catch (const std::exception&) {
    // The component releases the file on its own destruction.
  }
}

// Plain concatenation is enough because the constructor guarantees ExeDir ends in "/".
QString TBoxSession::BoxFileName() const { return ExeDir + QString::fromUtf16(kBoxFileName); }

bool TBoxSession::OpenArchiveFile(const QString& Name) {
  try {
    Archiver1.SetFileName(Name.toStdString());
    Archiver1.Open();
  } catch (const std::exception&) {
    Archiver1.Close();  // no lock of ours stays on the file
    return false;
  }
  return true;
}

void TBoxSession::CloseArchive() {
  // BoxClosing is emitted only while an archive is open, and before Close, so listeners can still
  // work in it; closing an already closed session sends no signal.
  if (Archiver1.Active()) emit BoxClosing();
  Archiver1.Close();
}

TComponentSettingsScope::TComponentSettingsScope(TArchiver& Archiver)
    : FArchiver(Archiver),
      FOptions(Archiver.Options()),
      FRestoreAction(Archiver.RestoreAction()),
      FExtractPath(Archiver.ExtractPath()),
      FPathStorage(Archiver.PathStorage()),
      FCompressionLevel(Archiver.CompressionLevel()),
      FFilter(Archiver.Filter()),
      FOnFileExtracted(Archiver.OnFileExtracted),
      FOnRequestCryptKey(Archiver.OnRequestCryptKey),
      FOnError(Archiver.OnError) {}

// Runs on every exit from the scope, including exceptions, so the handlers and settings a command
// replaced come back even when its operation fails.
TComponentSettingsScope::~TComponentSettingsScope() {
  FArchiver.OnError = FOnError;
  FArchiver.OnRequestCryptKey = FOnRequestCryptKey;
  FArchiver.OnFileExtracted = FOnFileExtracted;
  FArchiver.SetFilter(FFilter);
  FArchiver.SetCompressionLevel(FCompressionLevel);
  FArchiver.SetPathStorage(FPathStorage);
  FArchiver.SetExtractPath(FExtractPath);
  FArchiver.SetRestoreAction(FRestoreAction);
  FArchiver.SetOptions(FOptions);
}

}  // namespace zindora::desktop
