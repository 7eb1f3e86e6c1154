// The built-in language tables of the message catalogue.
//
// A table holds one UTF-8 text per catalogue text, in the catalogue's order;
// nullptr marks a text the table does not define, which then keeps its value
// when the language is applied. No table defines AskOverwrite.
#pragma once

#include "engine/language.h"

namespace zindora::detail {

// One field per catalogue text, grouped by the message class that the group's comment names. Every
// field defaults to nullptr, so a table that sets only its translated texts leaves the rest null.
// A field added here therefore leaves the existing tables valid without change.
struct TLanguageTable {
  // TMessages
  const char* BadSignature = nullptr;
  const char* FileNameNeeded = nullptr;
  const char* SystemMessage = nullptr;
  const char* AcceptArchiveFailed = nullptr;
  const char* EnterCryptKey = nullptr;
  const char* EnterDecryptKey = nullptr;
  const char* KeyTooShort = nullptr;
  const char* ConfirmCryptKey = nullptr;
  const char* KeyNotConfirmed = nullptr;
  const char* ArchiveIsReadOnly = nullptr;
  const char* CanNotCreateArchive = nullptr;
  const char* CannotCreateDir = nullptr;
  const char* SelectADirectory = nullptr;
  const char* Ok = nullptr;
  const char* Cancel = nullptr;
  const char* Information = nullptr;
  const char* Warning = nullptr;
  const char* Confirmation = nullptr;
  const char* Error = nullptr;
  const char* CanNotBuildTempFileName = nullptr;
  const char* Yes = nullptr;
  const char* YesToAll = nullptr;
  const char* No = nullptr;
  const char* AFile = nullptr;
  const char* CanContinue = nullptr;
  const char* UnknownVersion = nullptr;
  const char* CannotCreateFile = nullptr;
  const char* CannotOpenFile = nullptr;
  const char* ArchiverBusy = nullptr;
  // TExtrMessages
  const char* CouldNotUncompressBlock = nullptr;
  const char* AskOverwrite = nullptr;
  const char* NeedExtractPath = nullptr;
  const char* InsertDisk = nullptr;
  const char* LocateSegment = nullptr;
  const char* WrongSegment = nullptr;
  const char* InsertLastSegment = nullptr;
  const char* LocateLastSegment = nullptr;
  const char* WrongLastSegment = nullptr;
  const char* WrongNextSegment = nullptr;
  const char* BadCRC = nullptr;
  const char* BadKey = nullptr;
  const char* ReplaceFile = nullptr;
  const char* WithFile = nullptr;
  const char* ConfirmFileOverwrite = nullptr;
  const char* ExtractingFile = nullptr;
  const char* LoadingArchiveContnent = nullptr;
  const char* UncompressingSolidArchive = nullptr;
  const char* CheckingFile = nullptr;
  const char* UnsafeEntryName = nullptr;
  const char* ArchiveDamaged = nullptr;
  const char* LinkInDestination = nullptr;
  const char* DestinationTooLong = nullptr;
  // TArchMessages
  const char* CouldNotCompressBlock = nullptr;
  const char* DeleteFileEventNeeded = nullptr;
  const char* CouldNotRenameArchive = nullptr;
  const char* InsertNewDisk = nullptr;
  const char* SelectNewPlace = nullptr;
  const char* NotEnoughFreeSpaceOn = nullptr;
  const char* UnableToDeleteFiles = nullptr;
  const char* ConfirmFileDeletion = nullptr;
  const char* MaxSegmentSizeTooSmall = nullptr;
  const char* CantPerformThisOp = nullptr;
  const char* AddingFile = nullptr;
  const char* DeletingFiles = nullptr;
  const char* DeleteFile = nullptr;
  const char* MakingSFXArchive = nullptr;
  const char* CompressingSolidArchive = nullptr;
  const char* CopyingArchive = nullptr;
  const char* CouldNotCopyArchive = nullptr;
  const char* UpdatingFile = nullptr;
  const char* ReplacingFile = nullptr;
  // NewKeyRefusal formats the TArchMessages text of this name with two numbers: the minimum and
  // the maximum key length.
  const char* KeyLengthUnsupported = nullptr;
  const char* FileTooLarge = nullptr;
  const char* ArchiveSizeLimit = nullptr;
  const char* NameNotStorable = nullptr;
  const char* CommentNotChangeable = nullptr;
  const char* NoSFXCode = nullptr;
};

// LanguageTable returns this table for lgAutomatic, lgEnglish and any value outside the
// enumeration.
extern const TLanguageTable kEnglishTable;
// One table for each of the ten languages that kCatalogueLanguages can yield besides English.
extern const TLanguageTable kFrenchTable;
extern const TLanguageTable kChineseTable;
extern const TLanguageTable kPortugueseTable;
extern const TLanguageTable kGermanTable;
extern const TLanguageTable kItalianTable;
extern const TLanguageTable kRussianTable;
extern const TLanguageTable kSpanishTable;
extern const TLanguageTable kDanishTable;
extern const TLanguageTable kDutchTable;
extern const TLanguageTable kCzechTable;

// The table of a concrete language; English for lgAutomatic and values
// outside the enumeration.
[[nodiscard]] const TLanguageTable& LanguageTable(TLanguage Language);

}  // namespace zindora::detail
