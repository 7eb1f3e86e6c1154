// What the box list knows of each entry of the component's file list: the
// folder it was placed in and the picture it is shown with, and, per folder,
// the entries placed there, so that listing a folder visits only its own.
//
// Indexes are those of the component's file list, which only grows between
// two clears; entries the list was never told of stand in no folder (id 0).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zindora::desktop {

class TBoxEntries {
 public:
  void Clear();

  // Puts the entry at Index in the folder FolderId (not 0); an entry is
  // placed once.
  void Place(std::int32_t Index, std::int32_t FolderId);
  [[nodiscard]] std::int32_t FolderId(std::int32_t Index) const;
  // The entries placed in the folder, in file list order.
  [[nodiscard]] std::span<const std::int32_t> InFolder(std::int32_t FolderId) const;

  void SetPicture(std::int32_t Index, std::int32_t Picture);
  [[nodiscard]] std::int32_t Picture(std::int32_t Index) const;

 private:
  struct TEntry {
    std::int32_t FolderId = 0;
    std::int32_t Picture = 0;
  };
  [[nodiscard]] const TEntry* Find(std::int32_t Index) const;
  TEntry& At(std::int32_t Index);

  std::vector<TEntry> FEntries;
  std::vector<std::vector<std::int32_t>> FEntriesByFolder;
};

}  // namespace zindora::desktop
