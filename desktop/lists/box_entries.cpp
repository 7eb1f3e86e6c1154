#include "lists/box_entries.h"

#include <algorithm>

namespace zindora::desktop {

void TBoxEntries::Clear() {
  FEntries.clear();
  FEntriesByFolder.clear();
}

const TBoxEntries::TEntry* TBoxEntries::Find(std::int32_t Index) const {
  if (Index < 0 || static_cast<std::size_t>(Index) >= FEntries.size()) return nullptr;
  return &FEntries[static_cast<std::size_t>(Index)];
}

TBoxEntries::TEntry& TBoxEntries::At(std::int32_t Index) {
  const auto Slot = static_cast<std::size_t>(Index);
  // The component reports not every entry it lists (hidden empty folders):
  // the ones skipped keep the empty state.
  if (Slot >= FEntries.size()) FEntries.resize(Slot + 1);
  return FEntries[Slot];
}

void TBoxEntries::Place(std::int32_t Index, std::int32_t FolderId) {
  TEntry& Entry = At(Index);
  if (Entry.FolderId != 0 || FolderId <= 0) return;
  Entry.FolderId = FolderId;
  const auto Folder = static_cast<std::size_t>(FolderId);
  if (Folder >= FEntriesByFolder.size()) FEntriesByFolder.resize(Folder + 1);
  // Entries arrive in list order, so this appends but for the odd late one.
  std::vector<std::int32_t>& Members = FEntriesByFolder[Folder];
  Members.insert(std::upper_bound(Members.begin(), Members.end(), Index), Index);
}

std::int32_t TBoxEntries::FolderId(std::int32_t Index) const {
  const TEntry* Entry = Find(Index);
  return Entry != nullptr ? Entry->FolderId : 0;
}

std::span<const std::int32_t> TBoxEntries::InFolder(std::int32_t FolderId) const {
  if (FolderId <= 0 || static_cast<std::size_t>(FolderId) >= FEntriesByFolder.size()) return {};
  return FEntriesByFolder[static_cast<std::size_t>(FolderId)];
}

void TBoxEntries::SetPicture(std::int32_t Index, std::int32_t Picture) { At(Index).Picture = Picture; }

std::int32_t TBoxEntries::Picture(std::int32_t Index) const {
  const TEntry* Entry = Find(Index);
  return Entry != nullptr ? Entry->Picture : 0;
}

}  // namespace zindora::desktop
