// The message catalogue: every text the archive engine shows or puts into an
// exception, one public string per text, in one of eleven built-in languages.
//
// Three levels follow the component family: TMessages (texts of the base
// component), TExtrMessages (adds the extractor's) and TArchMessages (adds the
// archiver's). Each component owns the catalogue of its level; an application
// may change any text directly. Texts are UTF-8 and hold the placeholders of
// FormatText (engine/text_format.h).
//
// Applying a language also pushes the dialog texts (buttons, captions) into
// the process-wide TDialogTexts of support/dialogs.h, so the language applied
// last by any catalogue is the one every dialog shows.
//
// Construction: a new catalogue starts with empty texts and language
// lgAutomatic, then applies the system language and pushes its dialog texts.
// Since virtual calls made from a base constructor stop at that base, only
// the most-derived constructor does this (through Initialise); the bases are
// built with the protected TDeferInitialise constructor. A class derived from
// a catalogue must follow the same pattern.
//
// Threading: a catalogue is used from one thread at a time; applying a
// language writes the shared dialog texts, so do it while no dialog is shown.
//
//   zindora::TArchMessages Messages;        // the system language's texts
//   Messages.SetLanguage(zindora::lgChinese);
//   throw EArchiver(FormatText(Messages.BadSignature, {FileName}));
#pragma once

#include <string>

#include "engine/language.h"

namespace zindora {

// Texts of the base component.
class TMessages {
 public:
  TMessages();
  virtual ~TMessages() = default;
  // Catalogues are polymorphic: copy texts with Assign.
  TMessages(const TMessages&) = delete;
  TMessages& operator=(const TMessages&) = delete;

  // Copies the texts of every level this catalogue and Source both have (the
  // language stays as it is), then pushes the dialog texts.
  virtual void Assign(const TMessages& Source);
  // Stores Language and sets every text of every level from the table of the
  // effective language (the system's for lgAutomatic); a text the table does
  // not define keeps its value. Dialog texts are not pushed.
  virtual void ApplyLanguage(TLanguage Language);
  // Copies this level's dialog texts into the process-wide DialogTexts().
  virtual void PushDialogTexts();

  // The stored language; lgAutomatic reads back as lgAutomatic.
  [[nodiscard]] TLanguage Language() const { return FLanguage; }
  // Does nothing when Language is the stored one (texts the application
  // changed stay); otherwise ApplyLanguage, then PushDialogTexts.
  void SetLanguage(TLanguage Language);

  std::string BadSignature;
  std::string FileNameNeeded;
  std::string SystemMessage;
  std::string AcceptArchiveFailed;
  std::string EnterCryptKey;
  std::string EnterDecryptKey;
  std::string KeyTooShort;
  std::string ConfirmCryptKey;
  std::string KeyNotConfirmed;
  std::string ArchiveIsReadOnly;
  std::string CanNotCreateArchive;
  std::string CannotCreateDir;
  std::string SelectADirectory;
  std::string Ok;
  std::string Cancel;
  std::string Information;
  std::string Warning;
  std::string Confirmation;
  std::string Error;
  std::string CanNotBuildTempFileName;
  std::string Yes;
  std::string YesToAll;
  std::string No;
  std::string AFile;
  std::string CanContinue;
  std::string UnknownVersion;
  std::string CannotCreateFile;
  std::string CannotOpenFile;
  std::string ArchiverBusy;

 protected:
  enum class TDeferInitialise { Tag };
  // Leaves the texts empty for the most-derived constructor to Initialise.
  explicit TMessages(TDeferInitialise);
  // Applies lgAutomatic and pushes the dialog texts; called once by the
  // constructor of the most-derived class.
  void Initialise();
  // The language whose table the last ApplyLanguage used; never lgAutomatic.
  [[nodiscard]] TLanguage AppliedLanguage() const { return FAppliedLanguage; }

 private:
  TLanguage FLanguage = lgAutomatic;
  TLanguage FAppliedLanguage = lgEnglish;
};

// Adds the texts of the extracting component.
class TExtrMessages : public TMessages {
 public:
  TExtrMessages();

  void Assign(const TMessages& Source) override;
  void ApplyLanguage(TLanguage Language) override;
  // Adds ReplaceFile, WithFile and ConfirmFileOverwrite.
  void PushDialogTexts() override;

  std::string CouldNotUncompressBlock;
  std::string AskOverwrite;  // no table has a text for it
  std::string NeedExtractPath;
  std::string InsertDisk;
  std::string LocateSegment;
  std::string WrongSegment;
  std::string InsertLastSegment;
  std::string LocateLastSegment;
  std::string WrongLastSegment;
  std::string WrongNextSegment;
  std::string BadCRC;
  std::string BadKey;
  std::string ReplaceFile;
  std::string WithFile;
  std::string ConfirmFileOverwrite;
  std::string ExtractingFile;
  std::string LoadingArchiveContnent;
  std::string UncompressingSolidArchive;
  std::string CheckingFile;
  // Our additions: a stored name that would leave the destination folder,
  // and an archive whose records cannot be what a writer produced.
  std::string UnsafeEntryName;
  std::string ArchiveDamaged;
  // A symbolic link where a folder of the destination belongs (never
  // followed), and a destination path beyond the system's limits.
  std::string LinkInDestination;
  std::string DestinationTooLong;

 protected:
  explicit TExtrMessages(TDeferInitialise Defer);
};

// Adds the texts of the writing component.
class TArchMessages : public TExtrMessages {
 public:
  TArchMessages();

  void Assign(const TMessages& Source) override;
  void ApplyLanguage(TLanguage Language) override;

  std::string CouldNotCompressBlock;
  std::string DeleteFileEventNeeded;
  std::string CouldNotRenameArchive;
  std::string InsertNewDisk;
  std::string SelectNewPlace;
  std::string NotEnoughFreeSpaceOn;
  std::string UnableToDeleteFiles;
  std::string ConfirmFileDeletion;
  std::string MaxSegmentSizeTooSmall;
  std::string CantPerformThisOp;
  std::string AddingFile;
  std::string DeletingFiles;
  std::string DeleteFile;
  std::string MakingSFXArchive;
  std::string CompressingSolidArchive;
  std::string CopyingArchive;
  std::string CouldNotCopyArchive;
  std::string UpdatingFile;
  std::string ReplacingFile;
  // Key outside the lengths the cipher accepts; %d, %d = shortest, longest.
  std::string KeyLengthUnsupported;
  // Files of 2 GiB or more, and archives that would grow past 2 GiB; %s = the file.
  std::string FileTooLarge;
  // The volume (or the process's file size limit) takes no larger archive
  // file (EFBIG); %s = the archive, %.0n = the largest size it took.
  std::string ArchiveSizeLimit;
  // A name without a form in the name encoding; %s = the file.
  std::string NameNotStorable;
  // SetArchiveComment on an archive that holds entries.
  std::string CommentNotChangeable;
  // MakeSFXArchive without a generator stub or event that writes code.
  std::string NoSFXCode;

 protected:
  explicit TArchMessages(TDeferInitialise Defer);
};

}  // namespace zindora
