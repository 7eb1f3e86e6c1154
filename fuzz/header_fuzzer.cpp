// The record readers on raw bytes: a header, then entry records to the end.
#include <vector>

#include "engine/archive_format.h"
#include "fuzz_support.h"
#include "support/file_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace zindora;
  TMemoryStream Stream(std::vector<std::uint8_t>(Data, Data + Size));
  fuzz::RunExpectingFailures([&] {
    TArchiveHeader Header;
    if (!ReadHeaderRecord(Stream, Header, kDefaultSignature)) Stream.SetPosition(0);
    while (Stream.Position() < Stream.Size()) {
      const TFileEntry Entry = ReadEntryRecord(Stream);
      // A record that claims a name longer than the limit is damage, never a buffer.
      if (Entry.Name.size() > static_cast<std::size_t>(kMaxStoredNameLength))
        fuzz::ReportFinding("entry name beyond the limit was accepted");
    }
  });
  return 0;
}
