// The published enumerations and sets of the archive component family.
#pragma once

#include <cstdint>

#include "support/enum_set.h"

namespace zindora {

enum TOption : std::uint8_t {
  oStoreEmptyFolders = 0,
  oShowEmptyFolders = 1,
  oCreateReadOnly = 2,
  oCreateSolidArchives = 3,
  oCompress = 4,
  oCrypt = 5,
  oEraseFirstDisk = 6,
  oEraseNewDisk = 7,
  oConfirmFileDeletion = 8,
  oEnumerateAfterOpen = 9,
  oIncludeStartingDirectory = 10,
  oRecurseFolders = 11,
  oOpenSingleSegment = 12,
  oRestorePath = 13,
  oSecureAccess = 14,
  oWriteSFXCode = 15,
  oEncryptFiles = 16,
  oMaintainFileDirectory = 17,
  oNoSpanning = 18,
  oShowBusyMessage = 19,
  oDoNotUpdateFirstSegment = 20,
};
using TOptions = TEnumSet<TOption, std::uint32_t>;

inline constexpr TOptions kDefaultOptions{oStoreEmptyFolders, oCompress,    oEraseNewDisk, oConfirmFileDeletion,
                                          oRecurseFolders,    oRestorePath, oSecureAccess, oShowBusyMessage};

enum TErrorAction : std::uint8_t { eaContinue, eaAbort, eaAsk };

// When the archive file is pushed to the device (fdatasync), so that a power
// cut or a pulled drive keeps what was written before the last push:
// fpNone leaves it to the system; fpOperation pushes once when an operation
// ends; fpInterval also pushes before a header rewrite once a second has
// passed since the last push; fpEveryFile pushes before every header rewrite.
// A crash of the process alone loses no completed file under any policy.
enum TFlushPolicy : std::uint8_t { fpNone, fpOperation, fpInterval, fpEveryFile };

enum TCompressionLevel : std::uint8_t { clMaximum, clNormal, clFast, clSuperFast, clNone };
// Stored only: adding always appends.
enum TAddMode : std::uint8_t { amAdd, amAddAndReplace, amUpdate, amFreshen };
// How an added file's stored name is formed: its bare name, its whole path,
// or its path relative to the folder being added.
enum TPathStorage : std::uint8_t { psNone, psWhole, psRelative };

enum TArchiverOperation : std::uint8_t {
  opNone = 0,
  opAdding = 1,
  opExtracting = 2,
  opEnumerating = 3,
  opDeleting = 4,
  opMakingSFX = 5,
  opCheckingIntegrity = 6,
};

enum TArchiverState : std::uint8_t {
  asWritingFile,
  asExtractingFile,
  asSkippingFile,
  asChangingSegment,
  asOpening,
  asClosing,
  asUnpackingSolid,
  asPackingSolid,
  asListingAfterOpen,
};
using TArchiverStates = TEnumSet<TArchiverState, std::uint16_t>;

}  // namespace zindora
