// The reading side of self-extracting programs: which generator describes
// them, and where the archive inside one starts.
#include <algorithm>
#include <vector>

#include "engine/custom_extractor.h"
#include "engine/sfx_generator.h"
#include "support/native_path.h"

namespace zindora {

void TCustomExtractor::SetSFXGenerator(TCustomSFXGenerator* Value) {
  if (Value == FSFXGenerator) return;
  if (FSFXGenerator) std::erase(FSFXGenerator->FUsers, this);
  FSFXGenerator = Value;
  if (Value) Value->FUsers.push_back(this);
}

void TCustomExtractor::DetectSFX(const std::string& FileName) {
  if (FSFXGenerator && IsExeFile(FileName)) {
    FSFXGenerator->ReadSizes(FileName);
    FSFXSize = FSFXGenerator->CodeSize() + FSFXGenerator->TagSize();
    // A program that announces no prefix holds its archive at its start,
    // whatever file was examined before.
    if (FSFXSize <= 0) FStartOffset = 0;
  }
  TArchiverRoot::DetectSFX(FileName);
}

}  // namespace zindora
