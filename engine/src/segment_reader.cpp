// Moving between the segment files of an archive while reading. This reader
// handles archives of one segment: a move into another segment file raises
// EArchiver naming the segment that would be needed.
#include <algorithm>

#include "engine/custom_extractor.h"
#include "engine/text_format.h"
#include "state_scope.h"

namespace zindora {

namespace {

constexpr const char* kSegmentUnavailable =
    "Segment #%d of Archive %s is needed, but only archives of one segment can be read";

}  // namespace

std::int64_t TCustomExtractor::SegmentDataEnd() {
  // Nothing beyond EndOfData is trusted, and a cut file ends earlier.
  return std::min<std::int64_t>(EffectiveStartOffset() + std::int64_t{FHeader.EndOfData}, FStream->Size());
}

bool TCustomExtractor::AtEndOfSegmentData() { return FStream->Position() >= SegmentDataEnd(); }

bool TCustomExtractor::CheckSegmentEnd() {
  if (FHeader.ArchiveFlags.Contains(afFinalSegment) || Options().Contains(oOpenSingleSegment) ||
      !AtEndOfSegmentData())
    return false;
  const detail::TStateScope Changing(FState, asChangingSegment);
  GoToSegment(static_cast<std::uint16_t>(FHeader.Segment + 1));
  return true;
}

void TCustomExtractor::GoToFirstSegment() {
  if (!Options().Contains(oOpenSingleSegment)) GoToSegment(1);
}

void TCustomExtractor::GoToSegment(std::uint16_t Segment) {
  if (FHeader.Segment == Segment) return;
  Fail(FormatText(kSegmentUnavailable, {Segment, FileName()}));
}

void TCustomExtractor::GoToLastSegment() {
  if (FHeader.ArchiveFlags.Contains(afFinalSegment) || Options().Contains(oOpenSingleSegment)) return;
  Fail(FormatText(kSegmentUnavailable, {FHeader.Segment + 1, FileName()}));
}

}  // namespace zindora
