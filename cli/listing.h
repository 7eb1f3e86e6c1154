// What `l`, `info` and `t` print: a table for people, JSON for scripts.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "engine/archive_format.h"
#include "support/file_entry.h"
#include "support/name_encoding.h"

namespace zindora::cli {

[[nodiscard]] nlohmann::json EntryJson(const TFileEntry& Entry, const TNameEncoding& Encoding);
[[nodiscard]] nlohmann::json HeaderJson(const TArchiveHeader& Header, std::int32_t StartOffset, bool IsSolid,
                                        const TNameEncoding& Encoding);

// One table line: size, stored size, ratio, date, name.
[[nodiscard]] std::string EntryLine(const TFileEntry& Entry, const TNameEncoding& Encoding);
[[nodiscard]] std::string EntryTableHeader();

// The sums under a table of entries: files (empty folders not counted),
// their sizes and stored sizes.
class TListingTotals {
 public:
  void Add(const TFileEntry& Entry);
  // A rule under the table, then the totals in its columns.
  [[nodiscard]] std::string Lines() const;

 private:
  std::int64_t FFiles = 0;
  std::int64_t FSize = 0;
  std::int64_t FStored = 0;
};

// The header fields and totals, one "name: value" line each, the values
// aligned and the counts grouped in thousands.
[[nodiscard]] std::string HeaderText(const TArchiveHeader& Header, std::int32_t StartOffset, bool IsSolid,
                                     const TNameEncoding& Encoding);

}  // namespace zindora::cli
