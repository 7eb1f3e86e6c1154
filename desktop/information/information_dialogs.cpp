/*
 * Fills and shows two modal dialogs from an archiver. TInformation summarises the opened archive
 * file: file count, flags, size, ratio, date and segment. TAttribForm describes one entry: its
 * stored name split into folder and file, sizes, ratio, date, type and the program that would open
 * it. Each dialog is built once and Fill is called before it is shown. TAttribForm's ShowFilled
 * must follow its Fill, because it puts the remembered file name into the caption. With
 * oOpenSingleSegment set, both dialogs read the current segment's figures instead of the whole
 * archive's.
 */
#include "information/information_dialogs.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <cmath>

#include "open/associated_program.h"
#include "support/block_crc.h"
#include "support/stored_path.h"
#include "translation/size_text.h"
#include "translation/text_lookup.h"
#include "ui_attributes_dialog.h"
#include "ui_information_dialog.h"

namespace zindora::desktop {

namespace {

// "无效": what the size, compression and date of a solid archive show, whose
// figures belong to its packed form.
constexpr int kNotValidText = 729;
// The longest folder text shown for the archive's location; ShortenPath cuts longer ones.
constexpr std::size_t kShownPathLength = 50;

// For example, 42 becomes "42%".
QString Percent(std::int32_t Ratio) { return QString::number(Ratio) + u'%'; }

}  // namespace

TInformation::TInformation(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FUi(std::make_unique<Ui::TInformation>()) {
  FUi->setupUi(this);
  if (Parent != nullptr) setFont(Parent->font());
  // Filled, but not for the user's eyes.
  FUi->Facts->setRowVisible(FUi->lPath, false);
  FUi->Facts->setRowVisible(FUi->lName, false);
  FUi->Attributes->hide();
}

TInformation::~TInformation() = default;

void TInformation::Fill(const TArchiverRoot& Archiver) {
  const TArchiveHeader& Header = Archiver.Header();
  const bool OneSegment = Archiver.Options().Contains(oOpenSingleSegment);
  const TArchiveInfo& Totals = OneSegment ? Header.SegmentInfo : Header.ArchiveInfo;
  const QFileInfo File(QString::fromStdString(Archiver.OpenedFileName()));
  FUi->lPath->setText(QString::fromStdString(ShortenPath(File.absolutePath().toStdString(), kShownPathLength)));
  FUi->lName->setText(File.fileName());
  FUi->lFiles->setText(QString::number(Totals.FileCount));
  FUi->cbEncrypted->setChecked(Header.ArchiveFlags.Contains(afCrypted));
  FUi->cbCompressed->setChecked(Header.ArchiveFlags.Contains(afCompressed));
  // Solid is ticked if either the archiver reports it or the header flag is set, though only the
  // archiver's answer hides the figures below.
  FUi->cbSolid->setChecked(Archiver.IsSolid() || Header.ArchiveFlags.Contains(afSolid));
  FUi->cbReadOnly->setChecked(Header.ArchiveFlags.Contains(afReadOnly));
  FUi->cbFinalSegment->setChecked(Header.ArchiveFlags.Contains(afFinalSegment));
  if (Archiver.IsSolid()) {
    for (QLabel* Figure : {FUi->lSize, FUi->lCompression, FUi->lDate}) Figure->setText(TextById(kNotValidText));
    FUi->Facts->setRowVisible(FUi->lSegNum, false);
  } else {
    // Size and date are those of the archive file on disk, not figures from its header.
    FUi->lSize->setText(GroupedNumber(File.size()));
    FUi->lCompression->setText(
        Percent(CompressionRatio(std::llround(Totals.Size), std::llround(Totals.CompressedSize))));
    FUi->lDate->setText(DateText(File.lastModified()));
    FUi->lSegNum->setText(QStringLiteral("#%1").arg(Header.Segment));
    // The segment row is shown only for a segmented archive.
    FUi->Facts->setRowVisible(FUi->lSegNum, Archiver.IsSegmented());
  }
  // Rows hide and texts change length with each fill, so the size is fixed anew to what the filled
  // labels need.
  setFixedSize(sizeHint());
}

TAttribForm::TAttribForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FUi(std::make_unique<Ui::TAttribForm>()) {
  FUi->setupUi(this);
  if (Parent != nullptr) setFont(Parent->font());
  // The segment row stays hidden even though Lseg is filled below.
  FUi->Facts->setRowVisible(FUi->Lseg, false);
}

TAttribForm::~TAttribForm() = default;

void TAttribForm::Fill(TArchiverRoot& Archiver, std::int32_t Index) {
  const TFileEntry& Entry = Archiver.Files(Index).Entry;
  const bool OneSegment = Archiver.Options().Contains(oOpenSingleSegment);
  const std::int64_t Before = OneSegment ? Entry.PartSize : Entry.Size;
  const std::int64_t After = OneSegment ? Entry.PartCompressedSize : Entry.CompressedSize;
  const QString StoredName = QString::fromStdString(Archiver.NameEncoding().ToNative(Entry.Name));
  // Without a separator, lastIndexOf gives -1, so FolderEnd is 0: the whole name is the file name
  // and the folder text is empty. With the last separator at position 4, FolderEnd is 5, so the
  // folder text keeps the separator and the file name starts after it.
  const qsizetype FolderEnd = StoredName.lastIndexOf(QChar(kStoredSeparator)) + 1;
  FFileName = StoredName.mid(FolderEnd);
  FUi->Lfilename->setText(FFileName);
  FUi->Lpath->setText(StoredName.left(FolderEnd));
  FUi->Lbefore->setText(GroupedNumber(Before) + QStringLiteral(" byte"));
  FUi->Lafter->setText(GroupedNumber(After) + QStringLiteral(" byte"));
  FUi->Lratio->setText(Percent(CompressionRatio(Before, After)));
  FUi->Lseg->setText(QString::number(Entry.Segment));
  FUi->Ltime->setText(DateText(Entry.Date));
  // The type is judged from the extension alone, since the entry's contents are inside the
  // archive.
  const QMimeType Type = QMimeDatabase().mimeTypeForFile(FFileName, QMimeDatabase::MatchExtension);
  FUi->Lfiletype->setText(Type.comment());
  // A Windows program is its own program.
  if (FFileName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
    FUi->Laccociate->setText(FFileName);
  } else {
    const auto Program = FindProgramForType(Type, FFileName);
    // Only the program's file name is shown, and finding no program leaves the label empty.
    FUi->Laccociate->setText(Program ? QFileInfo(Program->Program).fileName() : QString());
  }
}

void TAttribForm::ShowFilled() {
  // The designed caption is a template; it is restored after the dialog closes so the next
  // ShowFilled can fill it again.
  const QString Caption = windowTitle();
  setWindowTitle(FillText(Caption, {FFileName}));
  setFixedSize(sizeHint());
  exec();
  setWindowTitle(Caption);
}

}  // namespace zindora::desktop
