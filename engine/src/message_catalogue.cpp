#include "engine/message_catalogue.h"

#include <span>

#include "message_fields.h"
#include "support/dialogs.h"

namespace zindora {

namespace {

using detail::TLanguageTable;
using detail::TMessageField;

template <class TLevel>
void ApplyLevel(TLevel& Catalogue, std::span<const TMessageField<TLevel>> Fields, TLanguage Language) {
  const TLanguageTable& Table = detail::LanguageTable(Language);
  for (const TMessageField<TLevel>& Field : Fields) {
    if (const char* Text = Table.*Field.Entry; Text != nullptr) Catalogue.*Field.Text = Text;
  }
}

// Copies the texts of TLevel when Source has that level too.
template <class TLevel>
void CopyLevel(TLevel& Target, const TMessages& Source, std::span<const TMessageField<TLevel>> Fields) {
  const auto* SourceLevel = dynamic_cast<const TLevel*>(&Source);
  if (SourceLevel == nullptr) return;
  for (const TMessageField<TLevel>& Field : Fields) Target.*Field.Text = SourceLevel->*Field.Text;
}

}  // namespace

// TMessages

TMessages::TMessages() { Initialise(); }

TMessages::TMessages(TDeferInitialise) {}

void TMessages::Initialise() {
  ApplyLanguage(lgAutomatic);
  PushDialogTexts();
}

void TMessages::Assign(const TMessages& Source) {
  CopyLevel<TMessages>(*this, Source, detail::kRootFields);
  PushDialogTexts();
}

void TMessages::ApplyLanguage(TLanguage Language) {
  FLanguage = Language;
  FAppliedLanguage = Language == lgAutomatic ? SystemLanguage() : Language;
  ApplyLevel<TMessages>(*this, detail::kRootFields, FAppliedLanguage);
}

void TMessages::PushDialogTexts() {
  TDialogTexts& Texts = DialogTexts();
  Texts.Ok = Ok;
  Texts.Cancel = Cancel;
  Texts.Information = Information;
  Texts.Warning = Warning;
  Texts.Confirmation = Confirmation;
  Texts.Error = Error;
  Texts.Yes = Yes;
  Texts.YesToAll = YesToAll;
  Texts.No = No;
  Texts.AFile = AFile;
  Texts.CanContinue = CanContinue;
}

void TMessages::SetLanguage(TLanguage Language) {
  if (Language == FLanguage) return;
  ApplyLanguage(Language);
  PushDialogTexts();
}

// TExtrMessages

TExtrMessages::TExtrMessages() : TMessages(TDeferInitialise::Tag) { Initialise(); }

TExtrMessages::TExtrMessages(TDeferInitialise Defer) : TMessages(Defer) {}

// Each level copies its own texts before handing on, so the root level's
// Assign pushes the dialog texts once, after everything was copied.
void TExtrMessages::Assign(const TMessages& Source) {
  CopyLevel<TExtrMessages>(*this, Source, detail::kExtractorFields);
  TMessages::Assign(Source);
}

void TExtrMessages::ApplyLanguage(TLanguage Language) {
  TMessages::ApplyLanguage(Language);
  ApplyLevel<TExtrMessages>(*this, detail::kExtractorFields, AppliedLanguage());
}

void TExtrMessages::PushDialogTexts() {
  TMessages::PushDialogTexts();
  TDialogTexts& Texts = DialogTexts();
  Texts.ReplaceFile = ReplaceFile;
  Texts.WithFile = WithFile;
  Texts.ConfirmFileOverwrite = ConfirmFileOverwrite;
}

// TArchMessages

TArchMessages::TArchMessages() : TExtrMessages(TDeferInitialise::Tag) { Initialise(); }

TArchMessages::TArchMessages(TDeferInitialise Defer) : TExtrMessages(Defer) {}

void TArchMessages::Assign(const TMessages& Source) {
  CopyLevel<TArchMessages>(*this, Source, detail::kArchiverFields);
  TExtrMessages::Assign(Source);
}

void TArchMessages::ApplyLanguage(TLanguage Language) {
  TExtrMessages::ApplyLanguage(Language);
  ApplyLevel<TArchMessages>(*this, detail::kArchiverFields, AppliedLanguage());
}

}  // namespace zindora
