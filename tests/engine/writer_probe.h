// A TArchiver that also opens the protected file copy to the tests.
#pragma once

#include "archiver_probe.h"

namespace zindora::testing {

class TWriterProbe : public TArchiverProbe {
 public:
  using TArchiver::CopyArchiveFile;
  using TArchiver::ReplaceArchiveFile;
};

}  // namespace zindora::testing
