/*
 * A dialog that edits the self-extractor tag in place. Each show loads the controls from the tag.
 * OK writes them back: text fields are cut to character limits and then to the tag's byte
 * capacities in the box's code page, and comment flags are set from the comments dialog. Cancel
 * leaves the tag untouched. The comments and help dialogs are its children and open modally from
 * its buttons, and a refill event reloads the two translated combo lists.
 */
#include "self_extractor/sfx_config.h"

#include <algorithm>

#include "comments/sfx_comments.h"
#include "self_extractor/help_on_sfx.h"
#include "translation/item_lists.h"
#include "ui_sfx_config.h"

namespace zindora::desktop {

namespace {

constexpr int kOverwriteModesText = 1810;
constexpr int kLanguagesText = 1018;
constexpr qsizetype kCaptionLength = 60;
constexpr qsizetype kCommandLineLength = 80;
constexpr qsizetype kExtractFolderLength = 80;

// Text cut to Length characters, then by whole characters until its stored
// bytes fit Capacity: the tag cuts bytes, which could split a character.
std::string StoredCut(const QString& Text, qsizetype Length, std::size_t Capacity, const TNameEncoding& Encoding) {
  QString Cut = Text.left(Length);
  std::string Stored = Encoding.ToStored(Cut.toStdString());
  // Drops characters one at a time and re-encodes until the bytes fit. With Capacity 80 and a code
  // page storing each of 80 characters in two bytes, the loop stops at 40 characters.
  while (Stored.size() > Capacity) {
    // A trailing low surrogate ends a pair, so both halves are dropped together rather than
    // leaving a lone high surrogate.
    Cut.chop(Cut.size() >= 2 && Cut.back().isLowSurrogate() ? 2 : 1);
    Stored = Encoding.ToStored(Cut.toStdString());
  }
  return Stored;
}

// Turns the tag's code-page bytes back into text for the edit fields.
QString Shown(const std::string& Stored, const TNameEncoding& Encoding) {
  return QString::fromStdString(Encoding.ToNative(Stored));
}

}  // namespace

TSFXConfig::TSFXConfig(TSFXTagInfo& Tag, const TNameEncoding& Encoding, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FUi(std::make_unique<Ui::TSFXConfig>()),
      FTag(Tag),
      FEncoding(Encoding),
      FComments(new TSFXComments(this)),
      FHelp(new THelpOnSFX(this)) {
  FUi->setupUi(this);
  connect(FUi->btnOk, &QPushButton::clicked, this, &TSFXConfig::btnOkClick);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->btnHelp, &QPushButton::clicked, FHelp, &QDialog::exec);
  connect(FUi->btnComments, &QPushButton::clicked, FComments, &QDialog::exec);
  FillItemLists();
}

TSFXConfig::~TSFXConfig() = default;

bool TSFXConfig::event(QEvent* Event) {
  if (Event->type() == RefillItemListsEvent()) FillItemLists();
  return QDialog::event(Event);
}

void TSFXConfig::FillItemLists() {
  const auto Refill = [](QComboBox* Box, int TextId) {
    // The chosen index is carried across the refill, so a change of language keeps the user's
    // choice.
    const int Chosen = Box->currentIndex();
    Box->clear();
    Box->addItems(ItemsOfText(TextId));
    Box->setCurrentIndex(Chosen);
  };
  Refill(FUi->cbOverwriteMode, kOverwriteModesText);
  Refill(FUi->cbLanguage, kLanguagesText);
}

void TSFXConfig::showEvent(QShowEvent* Event) {
  // Loading on every show drops edits from a cancelled run and picks up any tag changes made
  // since.
  LoadTag();
  QDialog::showEvent(Event);
}

void TSFXConfig::LoadTag() {
  FUi->cbExecFile->setChecked(FTag.ExecuteFile);
  FUi->cbSelectFilesToExtract->setChecked(FTag.UserChoosesFiles);
  FUi->cbSelectOverwriteMode->setChecked(FTag.UserChoosesOverwrite);
  FUi->cbDontRun->setChecked(FTag.UserMayNotRun);
  FUi->cbOverwriteMode->setCurrentIndex(FTag.OverwriteMode);
  FUi->cbLanguage->setCurrentIndex(FTag.LanguageCode);
  // The tag keeps the program and its arguments as one "program|arguments" string, split here into
  // two fields.
  const TSFXCommand Command = SplitSFXCommandLine(FTag.CommandLine);
  FUi->edCommandLine->setText(Shown(Command.Program, FEncoding));
  FUi->edArgs->setText(Shown(Command.Arguments, FEncoding));
  FUi->edCaption->setText(Shown(FTag.Caption, FEncoding));
  FUi->edExtractPath->setText(Shown(FTag.ExtractFolder, FEncoding));
}

void TSFXConfig::SetOkText(const QString& Text) { FUi->btnOk->setText(Text); }

void TSFXConfig::btnOkClick() {
  FTag.ExecuteFile = FUi->cbExecFile->isChecked();
  FTag.UserChoosesFiles = FUi->cbSelectFilesToExtract->isChecked();
  FTag.UserChoosesOverwrite = FUi->cbSelectOverwriteMode->isChecked();
  FTag.UserMayNotRun = FUi->cbDontRun->isChecked();
  // An empty choice (-1) is stored as 0.
  FTag.OverwriteMode = static_cast<std::uint8_t>(std::max(FUi->cbOverwriteMode->currentIndex(), 0));
  FTag.LanguageCode = static_cast<std::uint8_t>(std::max(FUi->cbLanguage->currentIndex(), 0));
  // The program part is cut to 80 characters first, then StoredCut cuts the whole line to 80. For
  // example, a 70-character program and 20-character arguments make 91 characters, so the
  // arguments lose 11.
  QString CommandLine = FUi->edCommandLine->text().left(kCommandLineLength);
  if (!FUi->edArgs->text().isEmpty()) CommandLine += u'|' + FUi->edArgs->text();
  FTag.CommandLine = StoredCut(CommandLine, kCommandLineLength, kSFXCommandLineCapacity, FEncoding);
  FTag.Caption = StoredCut(FUi->edCaption->text(), kCaptionLength, kSFXCaptionCapacity, FEncoding);
  FTag.ExtractFolder =
      StoredCut(FUi->edExtractPath->text(), kExtractFolderLength, kSFXExtractFolderCapacity, FEncoding);
  // The comments accepted last: texts typed and then cancelled are not kept,
  // so they cannot be announced either.
  FTag.CommentFlags = static_cast<std::uint8_t>((FComments->Before().isEmpty() ? 0 : kSFXCommentBefore) |
                                                (FComments->After().isEmpty() ? 0 : kSFXCommentAfter));
  // The dialog closes only after the tag holds every field, so a caller that sees Accepted reads
  // the new values.
  accept();
}

}  // namespace zindora::desktop
