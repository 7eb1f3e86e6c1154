/*
 * Presents an archive's entries as a flat table for one folder at a time: that folder's subfolders
 * from the folder tree, then its files. The archiver's listing callbacks feed in entries as they
 * are read. Each entry is placed in its folder in FEntries, and only entries in the selected
 * folder become rows. Those rows are queued and merged into FRows in name order on a later
 * event-loop turn. FillFolder rebuilds one folder's rows, and FContentGeneration together with the
 * file count lets ListFolder tell when a listing is stale. SortByKey reorders rows by a column and
 * keeps persistent indexes on their rows.
 */
#include "lists/box_model.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <set>

#include "support/block_crc.h"
#include "support/stored_path.h"
#include "translation/size_text.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

// Text numbers of the column captions, in column order; headerData falls back to kDesignCaptions
// when a lookup gives an empty text.
constexpr std::array<int, bcCount> kCaptionIds{742, 745, 744, 746, 747, 748, 749};
constexpr std::array<const char*, bcCount> kDesignCaptions{"Name", "Size", "Time", "Ratio", "Packed", "Seg#", "Path"};
// The Ratio and Seg# columns get a default width of zero, returned as is by DefaultColumnWidth.
constexpr std::array<int, bcCount> kDefaultWidths{110, 75, 130, 0, 75, 0, 180};
constexpr std::array<Qt::Alignment::Int, bcCount> kAlignments{
    Qt::AlignLeft | Qt::AlignVCenter,  Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter,
    Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter,
    Qt::AlignLeft | Qt::AlignVCenter};
constexpr QChar kSeparator(kStoredSeparator);

// Both split at the last separator. Without one, lastIndexOf is -1, so the file part is the whole
// name and the directory part is empty.
QString FileNamePart(const QString& StoredName) { return StoredName.mid(StoredName.lastIndexOf(kSeparator) + 1); }
QString DirectoryPart(const QString& StoredName) { return StoredName.left(StoredName.lastIndexOf(kSeparator) + 1); }

// The extension keeps its dot: "a.tar.gz" gives ".gz". A caption without a dot gives an empty
// text.
QString ExtensionOf(const QString& Caption) {
  const qsizetype Dot = Caption.lastIndexOf(u'.');
  return Dot < 0 ? QString() : Caption.mid(Dot);
}

}  // namespace

// What a row is compared by under one sort key. Rows without a value for
// the key (folders have no size; a solid archive shows "-" as its ratio)
// form groups of their own: folders, which have no date either, before files
// without a value, before files with one (ascending). Texts compare
// locale-aware, case-sensitively.
struct TBoxModel::TSortValue {
  // 0 for text keys and folders, 1 for files without a value, 2 for files with one; the group is
  // compared first.
  int Group = 0;
  std::int64_t Number = 0;
  QString Text;
};

TBoxModel::TBoxModel(TArchiverRoot& Archiver, QObject* Parent) : QAbstractTableModel(Parent), FArchiver(Archiver) {
  FCollator.setCaseSensitivity(Qt::CaseSensitive);
}

void TBoxModel::AttachListingEvents() {
  // Each enumerated or added entry is taken to be the archiver's last file, at FileCount() - 1.
  FArchiver.OnClearFileList = [this](TArchiverRoot&) { ClearFileList(); };
  const auto AddNewest = [this](TArchiverRoot& Sender, const TFileEntry&) { AddEntryItem(Sender.FileCount() - 1); };
  FArchiver.OnEnumeration = AddNewest;
  FArchiver.OnFileAdded = AddNewest;
}

void TBoxModel::ClearFileList() {
  // Bumping the generation makes ListingIsCurrent treat any earlier fill as stale.
  ++FContentGeneration;
  beginResetModel();
  FRows.clear();
  FArrivedRows.clear();
  FEntries.Clear();
  FListedFolderId = 1;
  std::optional<QString> RootText;
  if (FArchiver.Active()) {
    const QString ArchiveFile = QString::fromStdString(FArchiver.FileName());
    // The tree's top node is named after the archive file, through FRootNaming when that is set;
    // an inactive archiver leaves the top without a text.
    RootText = FRootNaming ? FRootNaming(ArchiveFile) : QFileInfo(ArchiveFile).fileName();
  }
  FTree.Clear(RootText);
  endResetModel();
}

QString TBoxModel::NativeName(const TFileEntry& Entry) const {
  return QString::fromStdString(FArchiver.NameEncoding().ToNative(Entry.Name));
}

bool TBoxModel::PrepareEntry(std::int32_t Index) {
  const TFileEntry& Entry = FileObject(Index).Entry;
  const QString Name = NativeName(Entry);
  // An entry is placed only once, and FolderIdForPath makes the folders on its path as needed.
  if (FEntries.FolderId(Index) == 0) FEntries.Place(Index, FTree.FolderIdForPath(Name));
  // An empty folder's entry made its folder node above: the folder's row
  // stands for it, and the entry has no row of its own.
  if (Entry.Flags.Contains(efEmptyFolder)) return false;
  const TFolderNode* Current = FTree.Selected();
  // Entries outside the selected folder are indexed now but get no row until that folder is
  // listed.
  if (Current == nullptr || Current->FolderId() != FEntries.FolderId(Index)) return false;
  // Pictures are found for listed entries only: a large box opens without
  // looking up a type for every entry.
  FEntries.SetPicture(Index, FPictures.PictureFor(Name));
  return true;
}

TBoxModel::TRow TBoxModel::FileRow(std::int32_t Index) const {
  return {nullptr, Index, FileNamePart(NativeName(FileObject(Index).Entry))};
}

void TBoxModel::AddEntryItem(std::int32_t Index) {
  ++FContentGeneration;
  // Without oMaintainFileDirectory the component keeps no file objects to show.
  if (Index < 0 || Index >= FArchiver.FileCount() || !PrepareEntry(Index)) return;
  FArrivedRows.push_back(FileRow(Index));
  // Rows are collected and merged once per event-loop turn, so a burst of entries costs one merge
  // instead of one insert each.
  if (FMergeQueued) return;
  FMergeQueued = true;
  QMetaObject::invokeMethod(this, &TBoxModel::MergeArrivedRows, Qt::QueuedConnection);
}

void TBoxModel::MergeArrivedRows() {
  FMergeQueued = false;
  if (FArrivedRows.empty()) return;
  const auto Less = [this](const TRow& Left, const TRow& Right) { return ListingLess(Left, Right); };
  // Sorting the arrivals lets the merge below rely on both halves being in ListingLess order.
  std::stable_sort(FArrivedRows.begin(), FArrivedRows.end(), Less);
  if (FArrivedRows.size() == 1) {
    // A single row goes in place, so the view keeps its selection.
    const auto At = std::upper_bound(FRows.begin(), FRows.end(), FArrivedRows.front(), Less);
    const int RowNumber = static_cast<int>(At - FRows.begin());
    beginInsertRows({}, RowNumber, RowNumber);
    FRows.insert(At, std::move(FArrivedRows.front()));
    FArrivedRows.clear();
    endInsertRows();
    return;
  }
  beginResetModel();
  const auto Middle = static_cast<std::ptrdiff_t>(FRows.size());
  std::move(FArrivedRows.begin(), FArrivedRows.end(), std::back_inserter(FRows));
  FArrivedRows.clear();
  // The merge keeps FRows sorted: existing [a, c] and arrivals [b, d] become [a, b, c, d].
  std::inplace_merge(FRows.begin(), FRows.begin() + Middle, FRows.end(), Less);
  endResetModel();
}

void TBoxModel::ListFolder(std::int32_t FolderId, const TListingProgress& Progress) {
  // A different folder is always filled. The same folder is refilled only when FForceRelist is set
  // and its listing has gone stale.
  if (FolderId != FListedFolderId || (FForceRelist && !ListingIsCurrent(FolderId))) FillFolder(FolderId, Progress);
}

bool TBoxModel::ListingIsCurrent(std::int32_t FolderId) const {
  // A listing is stale once an entry has arrived, the list has been cleared or sorted since the
  // fill, or the file count has changed.
  return FolderId == FListedFolderId && FFilledGeneration == FContentGeneration &&
         FFilledFileCount == FArchiver.FileCount();
}

void TBoxModel::RelistCurrentFolder(const TListingProgress& Progress) {
  if (const TFolderNode* Current = FTree.Selected()) FillFolder(Current->FolderId(), Progress);
}

// The rows are gathered apart and shown in one reset at the end: the view
// may be painted while a long listing runs, and must see the old rows whole.
void TBoxModel::FillFolder(std::int32_t FolderId, const TListingProgress& Progress) {
  std::vector<TRow> Rows;
  if (const TFolderNode* Current = FTree.Selected())
    for (const auto& Child : Current->Children()) Rows.push_back({Child.get(), -1, Child->Text()});
  const std::int32_t Count = FArchiver.FileCount();
  // A copy: the index is not to be walked while entries are being prepared.
  const std::span<const std::int32_t> Placed = FEntries.InFolder(FolderId);
  const std::vector<std::int32_t> Members(Placed.begin(), Placed.end());
  const auto MemberCount = static_cast<std::int32_t>(Members.size());
  for (std::int32_t I = 0; I < MemberCount; ++I) {
    // Progress runs from 0 to 100 over the members. With 5 members, I = 0..4 reports 0, 25, 50,
    // 75, 100; a single member reports 0.
    if (Progress) Progress(MemberCount == 1 ? 0 : static_cast<int>(std::lround(I * 100.0 / (MemberCount - 1))));
    const std::int32_t Index = Members[static_cast<std::size_t>(I)];
    // Placed indexes at or beyond the current file count are skipped.
    if (Index < Count && PrepareEntry(Index)) Rows.push_back(FileRow(Index));
  }
  std::stable_sort(Rows.begin(), Rows.end(),
                   [this](const TRow& Left, const TRow& Right) { return ListingLess(Left, Right); });
  beginResetModel();
  FRows = std::move(Rows);
  FArrivedRows.clear();
  FListedFolderId = FolderId;
  // Recording the generation and count lets ListingIsCurrent notice later changes.
  FFilledGeneration = FContentGeneration;
  FFilledFileCount = Count;
  endResetModel();
}

// Folders before files, as in every file manager; each by name.
bool TBoxModel::ListingLess(const TRow& Left, const TRow& Right) const {
  // When exactly one side is a folder, the folder comes first.
  if ((Left.Node != nullptr) != (Right.Node != nullptr)) return Left.Node != nullptr;
  return FCollator.compare(Left.Caption, Right.Caption) < 0;
}

TBoxModel::TSortValue TBoxModel::SortValue(const TRow& Row, int Key) const {
  // Name, type and path compare by text for folders and files alike. For any other key, every
  // folder gets the same group-0 value.
  if (Key == bcName) return {0, 0, Row.Caption};
  if (Key == kSortByType) return {0, 0, ExtensionOf(Row.Caption)};
  if (Key == bcPath) return {0, 0, Text(Row, bcPath)};
  if (Row.Node != nullptr) return {0, 0, {}};
  const TFileEntry& Entry = FileObject(Row.FileIndex).Entry;
  const auto Value = [](std::int64_t Number) { return TSortValue{2, Number, {}}; };
  switch (Key) {
    case bcSize:
      return Value(ShownSize(Entry));
    case bcTime:
      return Value(WholeSeconds(Entry.Date));
    case bcRatio:
      // Solid archives and empty files have no ratio; they share group 1, below every real ratio
      // in ascending order.
      if (IsSolidArchive() || ShownSize(Entry) == 0) return {1, 0, {}};
      return Value(CompressionRatio(ShownSize(Entry), ShownPackedSize(Entry)));
    case bcPacked:
      return IsSolidArchive() ? TSortValue{1, 0, {}} : Value(ShownPackedSize(Entry));
    default:
      // The remaining key, the segment column, sorts by segment number.
      return Value(Entry.Segment);
  }
}

void TBoxModel::SortRows(int Key, bool Ascending) {
  // A refresh lists the sorted rows in name order again.
  ++FContentGeneration;
  std::vector<std::pair<TSortValue, TRow>> Keyed;
  Keyed.reserve(FRows.size());
  // Rows are moved out here and moved back in sorted order by the last loop, so FRows keeps its
  // size.
  for (TRow& Row : FRows) Keyed.emplace_back(SortValue(Row, Key), std::move(Row));
  const auto Less = [this](const TSortValue& Left, const TSortValue& Right) {
    if (Left.Group != Right.Group) return Left.Group < Right.Group;
    if (Left.Number != Right.Number) return Left.Number < Right.Number;
    return FCollator.compare(Left.Text, Right.Text) < 0;
  };
  std::stable_sort(Keyed.begin(), Keyed.end(), [&](const auto& Left, const auto& Right) {
    // Descending swaps the arguments instead of negating the result, so stable_sort keeps equal
    // keys in their prior order both ways.
    return Ascending ? Less(Left.first, Right.first) : Less(Right.first, Left.first);
  });
  for (std::size_t I = 0; I < Keyed.size(); ++I) FRows[I] = std::move(Keyed[I].second);
}

void TBoxModel::SortByKey(int Key) {
  // Each key keeps its own direction, flipped after every sort, so repeated sorts by one key
  // alternate. at() throws for a key outside FSortAscending.
  bool& Ascending = FSortAscending.at(static_cast<std::size_t>(Key));
  emit layoutAboutToBeChanged();
  const QModelIndexList Before = persistentIndexList();
  std::vector<std::int64_t> Identities;
  // Each persistent index is remembered by the identity of its row before the rows move.
  for (const QModelIndex& Index : Before) Identities.push_back(Identity(Item(Index.row())));
  SortRows(Key, Ascending);
  // Selections and the current item follow their rows.
  QHash<std::int64_t, int> RowOf;
  for (std::size_t Row = 0; Row < FRows.size(); ++Row) RowOf.insert(Identity(FRows[Row]), static_cast<int>(Row));
  QModelIndexList After;
  for (qsizetype I = 0; I < Before.size(); ++I)
    After.push_back(index(RowOf.value(Identities[static_cast<std::size_t>(I)]), Before[I].column()));
  changePersistentIndexList(Before, After);
  emit layoutChanged();
  Ascending = !Ascending;
}

std::int64_t TBoxModel::ShownSize(const TFileEntry& Entry) const {
  // Single-segment mode shows only the part of the file held in this segment.
  return FArchiver.Options().Contains(oOpenSingleSegment) ? Entry.PartSize : Entry.Size;
}

std::int64_t TBoxModel::ShownPackedSize(const TFileEntry& Entry) const {
  return FArchiver.Options().Contains(oOpenSingleSegment) ? Entry.PartCompressedSize : Entry.CompressedSize;
}

bool TBoxModel::IsSolidArchive() const {
  return FArchiver.IsSolid() || FArchiver.Header().ArchiveFlags.Contains(afSolid);
}

QString TBoxModel::FileText(const TRow& Row, int Column) const {
  const TFileEntry& Entry = FileObject(Row.FileIndex).Entry;
  const std::int64_t Size = ShownSize(Entry);
  switch (Column) {
    case bcName:
      return Row.Caption;
    case bcSize:
      return GroupedNumber(Size);
    case bcTime:
      return DateText(Entry.Date);
    case bcRatio:
      if (IsSolidArchive() || Size == 0) return QStringLiteral("-");
      return QString::number(CompressionRatio(Size, ShownPackedSize(Entry))) + u'%';
    case bcPacked:
      return IsSolidArchive() ? QStringLiteral("-") : GroupedNumber(ShownPackedSize(Entry));
    case bcSegment:
      return QString::number(Entry.Segment);
    default:
      // The remaining column, Path, shows the stored folder part with its trailing separator.
      return DirectoryPart(NativeName(Entry));
  }
}

QString TBoxModel::FolderText(const TRow& Row, int Column) const {
  if (Column == bcName) return Row.Caption;
  // Folders have only name and path texts; their other columns stay empty.
  return Column == bcPath ? TFolderTree::PathBelowTop(*Row.Node) : QString();
}

QString TBoxModel::Text(const TRow& Row, int Column) const {
  return Row.Node != nullptr ? FolderText(Row, Column) : FileText(Row, Column);
}

// A file's identity is its index and a folder's is its negated folder id, so SortByKey can find a
// row again after sorting.
std::int64_t TBoxModel::Identity(const TRow& Row) {
  return Row.Node != nullptr ? -Row.Node->FolderId() : Row.FileIndex;
}

int TBoxModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TBoxModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : bcCount; }

QVariant TBoxModel::data(const QModelIndex& Index, int Role) const {
  // Indexes past the row count give an empty value.
  if (!Index.isValid() || Index.row() >= rowCount()) return {};
  const TRow& Row = Item(Index.row());
  switch (Role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return Text(Row, Index.column());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(kAlignments.at(static_cast<std::size_t>(Index.column())));
    case Qt::DecorationRole:
      if (Index.column() != bcName) return {};
      return FPictures.Icon(Row.Node != nullptr ? FPictures.FolderPicture() : FEntries.Picture(Row.FileIndex));
    case FileIndexRole:
      // A null value marks a folder row.
      return Row.Node != nullptr ? QVariant() : QVariant(Row.FileIndex);
    default:
      return {};
  }
}

QVariant TBoxModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Section < 0 || Section >= bcCount) return {};
  const auto Column = static_cast<std::size_t>(Section);
  if (Role == Qt::TextAlignmentRole) return QVariant::fromValue(kAlignments.at(Column));
  if (Role != Qt::DisplayRole) return {};
  const QString Caption = TextById(kCaptionIds.at(Column));
  return Caption.isEmpty() ? QString::fromLatin1(kDesignCaptions.at(Column)) : Caption;
}

// Captions are looked up on every headerData call, so telling views that all sections changed is
// enough after a language switch.
void TBoxModel::RetranslateHeaders() { emit headerDataChanged(Qt::Horizontal, 0, bcCount - 1); }

int TBoxModel::DefaultColumnWidth(int Column) { return kDefaultWidths.at(static_cast<std::size_t>(Column)); }

QString TBoxModel::SelectionSummary(const QModelIndexList& Selected) const {
  std::set<int> Rows;
  for (const QModelIndex& Index : Selected) Rows.insert(Index.row());
  // With nothing selected, the summary covers every row.
  if (Rows.empty())
    for (int Row = 0; Row < rowCount(); ++Row) Rows.insert(Row);
  std::int64_t Total = 0;
  for (const int Row : Rows)
    if (IsFileRow(Row)) Total += ShownSize(FileObject(FileIndexAt(Row)).Entry);
  // The count is of distinct rows, not selected cells: three selected cells of one row count once.
  return FillText(TextById(Selected.isEmpty() ? kTotalsText : kSelectionTotalsText),
                  {QString::number(Rows.size()), FormatSize(Total)});
}

}  // namespace zindora::desktop
