// Helpers shared by the engine tests: reference archives and small files.
#pragma once

#include <fstream>
#include <string>

#include "common/temp_folder.h"
#include "engine/archive_format.h"
#include "support/file_stream.h"

namespace zindora::testing {

// A reference archive, read in place.
inline std::string GoldenPath(const std::string& Name) { return std::string(ZINDORA_GOLDEN_DIR) + "/" + Name; }

// Writes a lone header with the given fields to Name.
inline void WriteBareHeader(const std::string& Name, std::int32_t Signature, std::int32_t Version) {
  TArchiveHeader Header;
  Header.Version = Version;
  Header.Segment = 1;
  Header.EndOfData = kHeaderSizeWithoutComment;
  Header.ArchiveFlags = TArchiveFlags{afFinalSegment};
  TFileStream Out(Name, TFileMode::Create);
  WriteHeaderRecord(Out, Header, Signature, 0, TUserData{});
}

}  // namespace zindora::testing
