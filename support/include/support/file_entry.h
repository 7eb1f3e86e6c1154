// The in-memory form of one archive entry record, and TFileObject, the
// element of the archive component's file list.
//
// A TFileEntry owns its name (stored bytes, "\" separators, in the archive's
// name encoding). The pair (Segment, Offset) identifies the file inside its
// archive. The list that holds TFileObjects owns them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/enum_set.h"
#include "support/ole_time.h"

namespace zindora {

enum TFileEntryFlag : std::uint8_t { efFile = 0, efEmptyFolder = 1, efLastPart = 2, efEncrypted = 3 };
using TFileEntryFlags = TEnumSet<TFileEntryFlag, std::uint8_t>;

struct TFileEntry {
  std::string Name;
  TDateTime Date = 0;
  std::int32_t Attr = 0;
  std::uint16_t Segment = 0;
  std::int32_t Offset = 0;
  std::int32_t PartStart = 0;
  TFileEntryFlags Flags;
  std::int32_t Size = 0;
  std::int32_t CompressedSize = 0;
  std::int32_t PartSize = 0;
  std::int32_t PartCompressedSize = 0;

  friend bool operator==(const TFileEntry&, const TFileEntry&) = default;
};

// A copy of one entry plus four values that belong to the application; the
// engine sets them to 0 and never reads them.
struct TFileObject {
  explicit TFileObject(TFileEntry AEntry) : Entry(std::move(AEntry)) {}
  TFileEntry Entry;
  std::array<std::int32_t, 4> AppData{};
};

}  // namespace zindora
