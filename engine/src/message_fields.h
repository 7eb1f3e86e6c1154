// Which catalogue text each language table entry fills, level by level, in
// declaration order. Shared by the catalogue and its tests.
#pragma once

#include <array>
#include <string>

#include "engine/message_catalogue.h"
#include "languages/language_table.h"

namespace zindora::detail {

template <class TOwner>
struct TMessageField {
  const char* Name;
  std::string TOwner::*Text;
  const char* TLanguageTable::*Entry;
};

#define ZINDORA_MESSAGE_FIELD(Owner, Name) \
  TMessageField<Owner> { #Name, &Owner::Name, &TLanguageTable::Name }

inline constexpr std::array<TMessageField<TMessages>, 29> kRootFields{
    ZINDORA_MESSAGE_FIELD(TMessages, BadSignature),
    ZINDORA_MESSAGE_FIELD(TMessages, FileNameNeeded),
    ZINDORA_MESSAGE_FIELD(TMessages, SystemMessage),
    ZINDORA_MESSAGE_FIELD(TMessages, AcceptArchiveFailed),
    ZINDORA_MESSAGE_FIELD(TMessages, EnterCryptKey),
    ZINDORA_MESSAGE_FIELD(TMessages, EnterDecryptKey),
    ZINDORA_MESSAGE_FIELD(TMessages, KeyTooShort),
    ZINDORA_MESSAGE_FIELD(TMessages, ConfirmCryptKey),
    ZINDORA_MESSAGE_FIELD(TMessages, KeyNotConfirmed),
    ZINDORA_MESSAGE_FIELD(TMessages, ArchiveIsReadOnly),
    ZINDORA_MESSAGE_FIELD(TMessages, CanNotCreateArchive),
    ZINDORA_MESSAGE_FIELD(TMessages, CannotCreateDir),
    ZINDORA_MESSAGE_FIELD(TMessages, SelectADirectory),
    ZINDORA_MESSAGE_FIELD(TMessages, Ok),
    ZINDORA_MESSAGE_FIELD(TMessages, Cancel),
    ZINDORA_MESSAGE_FIELD(TMessages, Information),
    ZINDORA_MESSAGE_FIELD(TMessages, Warning),
    ZINDORA_MESSAGE_FIELD(TMessages, Confirmation),
    ZINDORA_MESSAGE_FIELD(TMessages, Error),
    ZINDORA_MESSAGE_FIELD(TMessages, CanNotBuildTempFileName),
    ZINDORA_MESSAGE_FIELD(TMessages, Yes),
    ZINDORA_MESSAGE_FIELD(TMessages, YesToAll),
    ZINDORA_MESSAGE_FIELD(TMessages, No),
    ZINDORA_MESSAGE_FIELD(TMessages, AFile),
    ZINDORA_MESSAGE_FIELD(TMessages, CanContinue),
    ZINDORA_MESSAGE_FIELD(TMessages, UnknownVersion),
    ZINDORA_MESSAGE_FIELD(TMessages, CannotCreateFile),
    ZINDORA_MESSAGE_FIELD(TMessages, CannotOpenFile),
    ZINDORA_MESSAGE_FIELD(TMessages, ArchiverBusy),
};

inline constexpr std::array<TMessageField<TExtrMessages>, 23> kExtractorFields{
    ZINDORA_MESSAGE_FIELD(TExtrMessages, CouldNotUncompressBlock),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, AskOverwrite),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, NeedExtractPath),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, InsertDisk),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, LocateSegment),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, WrongSegment),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, InsertLastSegment),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, LocateLastSegment),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, WrongLastSegment),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, WrongNextSegment),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, BadCRC),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, BadKey),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, ReplaceFile),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, WithFile),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, ConfirmFileOverwrite),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, ExtractingFile),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, LoadingArchiveContnent),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, UncompressingSolidArchive),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, CheckingFile),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, UnsafeEntryName),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, ArchiveDamaged),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, LinkInDestination),
    ZINDORA_MESSAGE_FIELD(TExtrMessages, DestinationTooLong),
};

inline constexpr std::array<TMessageField<TArchMessages>, 25> kArchiverFields{
    ZINDORA_MESSAGE_FIELD(TArchMessages, CouldNotCompressBlock),
    ZINDORA_MESSAGE_FIELD(TArchMessages, DeleteFileEventNeeded),
    ZINDORA_MESSAGE_FIELD(TArchMessages, CouldNotRenameArchive),
    ZINDORA_MESSAGE_FIELD(TArchMessages, InsertNewDisk),
    ZINDORA_MESSAGE_FIELD(TArchMessages, SelectNewPlace),
    ZINDORA_MESSAGE_FIELD(TArchMessages, NotEnoughFreeSpaceOn),
    ZINDORA_MESSAGE_FIELD(TArchMessages, UnableToDeleteFiles),
    ZINDORA_MESSAGE_FIELD(TArchMessages, ConfirmFileDeletion),
    ZINDORA_MESSAGE_FIELD(TArchMessages, MaxSegmentSizeTooSmall),
    ZINDORA_MESSAGE_FIELD(TArchMessages, CantPerformThisOp),
    ZINDORA_MESSAGE_FIELD(TArchMessages, AddingFile),
    ZINDORA_MESSAGE_FIELD(TArchMessages, DeletingFiles),
    ZINDORA_MESSAGE_FIELD(TArchMessages, DeleteFile),
    ZINDORA_MESSAGE_FIELD(TArchMessages, MakingSFXArchive),
    ZINDORA_MESSAGE_FIELD(TArchMessages, CompressingSolidArchive),
    ZINDORA_MESSAGE_FIELD(TArchMessages, CopyingArchive),
    ZINDORA_MESSAGE_FIELD(TArchMessages, CouldNotCopyArchive),
    ZINDORA_MESSAGE_FIELD(TArchMessages, UpdatingFile),
    ZINDORA_MESSAGE_FIELD(TArchMessages, ReplacingFile),
    ZINDORA_MESSAGE_FIELD(TArchMessages, KeyLengthUnsupported),
    ZINDORA_MESSAGE_FIELD(TArchMessages, FileTooLarge),
    ZINDORA_MESSAGE_FIELD(TArchMessages, ArchiveSizeLimit),
    ZINDORA_MESSAGE_FIELD(TArchMessages, NameNotStorable),
    ZINDORA_MESSAGE_FIELD(TArchMessages, CommentNotChangeable),
    ZINDORA_MESSAGE_FIELD(TArchMessages, NoSFXCode),
};

#undef ZINDORA_MESSAGE_FIELD

}  // namespace zindora::detail
