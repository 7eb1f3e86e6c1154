// The list model of the box view: one folder of the open archive at a time,
// its sub-folders and then its files, in seven columns (name, size, time,
// ratio, packed size, segment, path).
//
// The rows point into the archive component's file list (kept with
// oMaintainFileDirectory); nothing is copied per entry but the name shown.
// The model keeps each entry's folder id and picture itself (TBoxEntries),
// with the entries of each folder, so listing a folder visits only those.
// The folder model (TFolderTree) decides which folder is current;
// ListFolder shows it.
//
// Wiring, done once by the window that owns the component:
//   TBoxModel Model(Archiver1);
//   Model.AttachListingEvents();  // OnClearFileList, OnEnumeration, OnFileAdded
//   View->setModel(&Model);
//   Model.Tree().Select(Node); Model.ListFolder(Node->FolderId());
#pragma once

#include <QAbstractTableModel>
#include <QCollator>
#include <QModelIndexList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/archiver_root.h"
#include "lists/box_entries.h"
#include "lists/entry_pictures.h"
#include "lists/folder_tree.h"

namespace zindora::desktop {

enum TBoxColumn : int { bcName, bcSize, bcTime, bcRatio, bcPacked, bcSegment, bcPath, bcCount };
// Sort keys: the seven columns, then the file type (the name's extension).
inline constexpr int kSortByType = 7;
inline constexpr int kSortKeyCount = 8;

class TBoxModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The index of a file row's entry in the component's file list; folder
  // rows have none.
  static constexpr int FileIndexRole = Qt::UserRole;

  explicit TBoxModel(TArchiverRoot& Archiver, QObject* Parent = nullptr);

  [[nodiscard]] TFolderTree& Tree() { return FTree; }
  [[nodiscard]] const TFolderTree& Tree() const { return FTree; }

  // Installs the component's OnClearFileList, OnEnumeration and OnFileAdded
  // handlers (ClearFileList, then AddEntryItem of the newest file object).
  void AttachListingEvents();
  // The component started a listing or emptied its list: no rows, a fresh
  // folder tree (with its root while an archive is open).
  void ClearFileList();
  // Gives the file object Index its folder and picture, and a row when it
  // lies in the current folder. Rows of entries that arrive one by one (a
  // listing, an add) are gathered and merged into the list in listing order
  // when the event loop next runs, or at once by MergeArrivedRows: a flat
  // box of many thousand entries is never re-sorted per entry.
  void AddEntryItem(std::int32_t Index);
  void MergeArrivedRows();

  // Called for every entry of the listed folder with the share done (0 to 100).
  using TListingProgress = std::function<void(int Percent)>;
  // Shows the current folder's sub-folders and the files whose folder id is
  // FolderId, folders first, each by name; nothing happens when that folder is shown
  // already, unless ForceRelist is set and the list may have changed since
  // (entries arrived or went, or the rows were sorted): a refresh of a
  // large box that nothing touched costs nothing.
  void ListFolder(std::int32_t FolderId, const TListingProgress& Progress = {});
  // Lists the current folder again whatever is shown (after an enumeration,
  // which adds file rows only, or after an operation changed the box).
  void RelistCurrentFolder(const TListingProgress& Progress = {});
  [[nodiscard]] std::int32_t ListedFolderId() const { return FListedFolderId; }
  void SetForceRelist(bool Value) { FForceRelist = Value; }
  // The root node's text for the archive file ArchiveFile (its full name),
  // the first part of the paths the user sees; by default the file's name.
  using TRootNaming = std::function<QString(const QString& ArchiveFile)>;
  void SetRootNaming(TRootNaming Naming) { FRootNaming = std::move(Naming); }

  // Sorts by Key (0 to 7): descending the first time, then the other way
  // round each time the same key is asked for again.
  void SortByKey(int Key);
  [[nodiscard]] bool SortAscending(int Key) const { return FSortAscending.at(static_cast<std::size_t>(Key)); }

  // A row is a file exactly when it shows a size.
  [[nodiscard]] bool IsFileRow(int Row) const { return Item(Row).Node == nullptr; }
  // The row's file object index, -1 for a folder.
  [[nodiscard]] std::int32_t FileIndexAt(int Row) const { return Item(Row).FileIndex; }
  // The row's folder node, null for a file.
  [[nodiscard]] TFolderNode* FolderNodeAt(int Row) const { return Item(Row).Node; }
  // The folder id the entry at Index of the component's file list was given
  // (0 before it arrived in the list).
  [[nodiscard]] std::int32_t EntryFolderId(std::int32_t Index) const { return FEntries.FolderId(Index); }

  // The status bar's text for the selected rows (any column's indexes),
  // or for the whole list when nothing is selected.
  [[nodiscard]] QString SelectionSummary(const QModelIndexList& Selected) const;

  // The column captions come from the text table; call after it changed.
  void RetranslateHeaders();
  // The width a column starts with, 0 for the view's default.
  [[nodiscard]] static int DefaultColumnWidth(int Column);

  [[nodiscard]] int rowCount(const QModelIndex& Parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& Parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& Index, int Role) const override;
  [[nodiscard]] QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

 private:
  struct TRow {
    TFolderNode* Node = nullptr;  // set for a folder row
    std::int32_t FileIndex = -1;  // set for a file row
    QString Caption;
  };
  struct TSortValue;

  [[nodiscard]] const TRow& Item(int Row) const { return FRows.at(static_cast<std::size_t>(Row)); }
  [[nodiscard]] QString NativeName(const TFileEntry& Entry) const;
  [[nodiscard]] TFileObject& FileObject(std::int32_t Index) const { return FArchiver.Files(Index); }
  // Assigns the object's folder and picture; true when it is listed in the current folder.
  [[nodiscard]] bool PrepareEntry(std::int32_t Index);
  [[nodiscard]] TRow FileRow(std::int32_t Index) const;
  [[nodiscard]] std::int64_t ShownSize(const TFileEntry& Entry) const;
  [[nodiscard]] std::int64_t ShownPackedSize(const TFileEntry& Entry) const;
  [[nodiscard]] bool IsSolidArchive() const;
  [[nodiscard]] QString FileText(const TRow& Row, int Column) const;
  [[nodiscard]] QString FolderText(const TRow& Row, int Column) const;
  [[nodiscard]] QString Text(const TRow& Row, int Column) const;
  // Tells rows apart across a sort: folders by node, files by entry.
  [[nodiscard]] static std::int64_t Identity(const TRow& Row);
  [[nodiscard]] TSortValue SortValue(const TRow& Row, int Key) const;
  void FillFolder(std::int32_t FolderId, const TListingProgress& Progress);
  [[nodiscard]] bool ListingIsCurrent(std::int32_t FolderId) const;
  [[nodiscard]] bool ListingLess(const TRow& Left, const TRow& Right) const;
  void SortRows(int Key, bool Ascending);

  TArchiverRoot& FArchiver;
  TFolderTree FTree;
  TEntryPictures FPictures;
  TBoxEntries FEntries;
  QCollator FCollator;
  std::vector<TRow> FRows;
  std::vector<TRow> FArrivedRows;
  bool FMergeQueued = false;
  std::array<bool, kSortKeyCount> FSortAscending{};
  std::int32_t FListedFolderId = 1;
  bool FForceRelist = false;
  // Counts the changes that a listing shows; the listing made at
  // FFilledGeneration, with FFilledFileCount file objects, is current while
  // both still hold.
  std::uint64_t FContentGeneration = 1;
  std::uint64_t FFilledGeneration = 0;
  std::int32_t FFilledFileCount = -1;
  TRootNaming FRootNaming;
};

}  // namespace zindora::desktop
