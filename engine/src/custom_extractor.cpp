#include "engine/custom_extractor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "block_decode_ahead.h"
#include "block_pipeline.h"
#include "destination_folder.h"
#include "engine/text_format.h"
#include "scope_exit.h"
#include "state_scope.h"
#include "support/block_crc.h"
#include "support/drives.h"
#include "support/file_info.h"
#include "support/native_path.h"
#include "support/stream_io.h"
#include "written_names.h"

namespace zindora {

using detail::TStateScope;

TCustomExtractor::TCustomExtractor() : TCustomExtractor(std::make_unique<TExtrMessages>()) {}

TCustomExtractor::TCustomExtractor(std::unique_ptr<TExtrMessages> Catalogue)
    : TArchiverRoot(std::move(Catalogue)),
      FThreads(static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u))),
      FDestination(std::make_unique<detail::TDestinationFolder>()),
      FWrittenNames(std::make_unique<detail::TWrittenNames>()) {}

TCustomExtractor::~TCustomExtractor() {
  CloseForDestruction();
  if (!FSolidTempName.empty()) ::unlink(FSolidTempName.c_str());
  SetSFXGenerator(nullptr);
}

void TCustomExtractor::Assign(const TArchiverRoot& Source) {
  TArchiverRoot::Assign(Source);
  if (const auto* Extractor = dynamic_cast<const TCustomExtractor*>(&Source)) {
    FExtractPath = Extractor->FExtractPath;
    FRestoreAction = Extractor->FRestoreAction;
    SetSFXGenerator(Extractor->FSFXGenerator);
    FThreads = Extractor->FThreads;
  }
}

void TCustomExtractor::SetThreads(int Value) { FThreads = std::max(Value, 1); }

const TBlowfishSchedule* TCustomExtractor::BuiltInSchedule(bool /*Writing*/) { return nullptr; }

std::shared_ptr<detail::TBlockPipeline> TCustomExtractor::ParallelPipeline(bool Writing) {
  if (FThreads <= 1 || !HasBuiltInCodec(Writing) || !detail::TBlockPipeline::Affords(FSourceBuffer.size()))
    return nullptr;
  if (!FPipeline || FPipeline->Threads() != FThreads) FPipeline = std::make_shared<detail::TBlockPipeline>(FThreads);
  return FPipeline;
}

detail::TBlockPipeline* TCustomExtractor::PipelineFor(bool Writing, std::int64_t Size) {
  return Size <= FHeader.BlockSize ? nullptr : ParallelPipeline(Writing).get();
}

void TCustomExtractor::StartOperation() {
  if (!IsBusy()) {
    FOverwriteYesToAll = false;
    FDestination->Leave();
    FWrittenNames->Clear();
  }
  TArchiverRoot::StartOperation();
}

void TCustomExtractor::FinishOperation() {
  TArchiverRoot::FinishOperation();
  // An open folder would keep its volume busy after the operation.
  if (!IsBusy()) {
    FDestination->Leave();
    FWrittenNames->Clear();
  }
}

void TCustomExtractor::RunOperation(TArchiverOperation Operation, const std::function<void()>& Body) {
  // Open passes the busy guard itself, so it must run before the bracket.
  if (!Active()) Open();
  FOperation = Operation;
  RunInBracket(Body);
}

std::string TCustomExtractor::ArchiveDisplayName() const { return IsSolid() ? FSavedFileName : FileName(); }

// ---------------------------------------------------------------- opening and closing

void TCustomExtractor::PrepareArchive() {
  ResetElapsedTime();
  if (Options().Contains(oOpenSingleSegment)) {
    FArchiveTotal = 0;
    return;
  }
  // Only the last segment is sure to carry the totals of the whole archive.
  const bool FirstHasTotals =
      FHeader.Segment == 1 && FHeader.SegmentInfo.CompressedSize < FHeader.ArchiveInfo.CompressedSize;
  if (!FirstHasTotals) GoToLastSegment();
  FArchiveTotal = FHeader.ArchiveInfo.CompressedSize;
}

void TCustomExtractor::AfterOpen() {
  // The comment shown is the solid archive's own, read before unpacking.
  if (OnShowComment && !FHeader.Comment.empty()) OnShowComment(*this, NameEncoding().ToNative(FHeader.Comment));
  OpenSolid();
  TArchiverRoot::AfterOpen();
  if (ListsDirectoryAfterOpen()) {
    const TStateScope Listing(FState, asListingAfterOpen);
    EnumerateFiles();
  }
}

bool TCustomExtractor::ListsDirectoryAfterOpen() const {
  return Options().Contains(oEnumerateAfterOpen) || Options().Contains(oMaintainFileDirectory);
}

void TCustomExtractor::BeforeClose() {
  TArchiverRoot::BeforeClose();
  CloseSolid();
}

void TCustomExtractor::OpenSolid() {
  FIsSolid = FHeader.ArchiveFlags.Contains(afSolid);
  if (!FIsSolid) return;
  FSolidArchiveFlags = FHeader.ArchiveFlags;
  FSolidTempDate = 0;
  const std::string TempName = MakeTempFileName();
  const bool HasInnerArchive = FHeader.SegmentInfo.FileCount > 0;
  detail::UndoOnFailure(
      [&] {
        const TStateScope Unpacking(FState, asUnpackingSolid);
        if (HasInnerArchive) {
          ReadArchiveHeader();
          ReadNextEntry();
          CheckRoomForInnerArchive(TempName);
          ExtractFileTo(1, FCurrentEntry.Offset, TempName, std::llround(FArchiveTotal));
          FBytesProcessed = 0;
          ResetElapsedTime();
          FSolidTempDate = FileDateTime(TempName);
        } else {
          // No inner archive to open: the name is free for CreateArchive.
          ::unlink(TempName.c_str());
        }
      },
      [&] {
        ::unlink(TempName.c_str());
        CloseArchiveFile();
      });
  FSolidArchiveFile = DetachArchiveFile();
  // Nothing written to the inner archive is compressed, encrypted, solid,
  // self-extracting or segmented: the solid archive does all that for it.
  TOptions InnerOptions = Options();
  InnerOptions.Exclude(oCreateSolidArchives).Exclude(oCompress).Exclude(oCrypt).Exclude(oWriteSFXCode);
  SetOptions(InnerOptions);
  StoreFileName(TempName);
  FSolidTempName = TempName;
  if (HasInnerArchive) {
    OpenArchiveFile();
    PrepareArchive();
  } else {
    CreateArchive();
    FSolidTempDate = 1.0;
  }
}

void TCustomExtractor::CloseSolid() {
  if (!FIsSolid) return;
  CloseArchiveFile();
  StoreFileName(FSavedFileName);
  SetOptions(FSavedOptions);
  // Only the file this component unpacked is ever deleted: after a failed
  // unpacking FileName may still name the solid archive itself.
  if (!FSolidTempName.empty()) ::unlink(FSolidTempName.c_str());
  FSolidTempName.clear();
  FSolidArchiveFile.reset();
  FIsSolid = false;
}

void TCustomExtractor::CheckRoomForInnerArchive(const std::string& TempName) const {
  const double Free = DiskSpace(ExtractFolder(TempName)).FreeBytes;
  // A volume that does not tell (-1) leaves it to the write errors.
  if (Free >= 0 && Free < FCurrentEntry.Size)
    Fail(WithSystemReason(FormatText(Messages().CannotCreateFile, {TempName}), ENOSPC));
}

void TCustomExtractor::CheckInnerArchiveStart(const std::uint8_t* Data, std::int32_t Length) {
  // The header's fixed part always fits the first block; a long comment may
  // go on in the next ones, so the fixed part is read as a header of its own.
  std::vector<std::uint8_t> Fixed(Data, Data + std::clamp(Length, 0, kHeaderSizeWithoutComment));
  if (Fixed.size() == kHeaderSizeWithoutComment) StoreUInt32(Fixed.data() + kHeaderSizeWithoutComment - 4, 0);
  TMemoryStream Head(std::move(Fixed));
  TArchiveHeader Found;
  bool Recognised = false;
  try {
    Recognised = ReadHeaderRecord(Head, Found, GetSignature());
  } catch (const EStreamError&) {
    Recognised = false;  // shorter than any header
  }
  CheckHeaderRecord(Recognised, Found);
}

// ---------------------------------------------------------------- block transforms

bool TCustomExtractor::UncompressBlock(void* DestBlock, std::int32_t& DestSize, const void* SrcBlock,
                                       std::int32_t SrcSize) {
  if (OnUncompressBlock) return OnUncompressBlock(*this, DestBlock, DestSize, SrcBlock, SrcSize);
  if (SrcSize < 0 || SrcSize > DestSize) return false;
  std::memmove(DestBlock, SrcBlock, static_cast<std::size_t>(SrcSize));
  DestSize = SrcSize;
  return true;
}

void TCustomExtractor::DecryptBlock(void* DestBlock, const void* SrcBlock, std::int32_t& DestSize,
                                    std::int32_t SrcSize) {
  if (OnDecryptBlock) OnDecryptBlock(*this, DestBlock, SrcBlock, DestSize, SrcSize);
}

void TCustomExtractor::FailCorruptedBlock() const {
  if (FCurrentEntry.Flags.Contains(efEncrypted)) throw EArchiverBadKey(Messages().BadKey);
  throw EArchiverBadCRC(Messages().BadCRC);
}

std::int32_t TCustomExtractor::ReadBlockRecord(std::uint8_t* Payload, bool& IsCompressed, std::uint32_t& Checksum) {
  std::uint8_t Head[kBlockRecordHeadSize];
  FStream->ReadBuffer(Head, sizeof Head);
  const TBlockLength Length = UnpackBlockLength(static_cast<std::int32_t>(LoadUInt32(Head)));
  Checksum = LoadUInt32(Head + 4);
  // A payload longer than the buffer cannot have been written: damage.
  if (Length.Length <= 0 || Length.Length > static_cast<std::int32_t>(FSourceBuffer.size())) FailCorruptedBlock();
  FStream->ReadBuffer(Payload, static_cast<std::size_t>(Length.Length));
  IsCompressed = Length.IsCompressed;
  return Length.Length;
}

std::int32_t TCustomExtractor::ReadBlock(std::uint8_t* Dest) {
  bool IsCompressed = false;
  std::uint32_t StoredChecksum = 0;
  std::uint8_t* Payload = FSourceBuffer.data();
  const std::int32_t Length = ReadBlockRecord(Payload, IsCompressed, StoredChecksum);
  std::int32_t PlainLength = Length;
  if (FCurrentEntry.Flags.Contains(efEncrypted)) {
    EnsureCryptKey();
    DecryptBlock(Payload, Payload, PlainLength, Length);
  }
  if (PlainLength < 0 || PlainLength > Length ||
      ~BlockCRC(kBlockCRCSeed, Payload, static_cast<std::size_t>(PlainLength)) != StoredChecksum)
    FailCorruptedBlock();
  if (IsCompressed) {
    std::int32_t Produced = FHeader.BlockSize;
    // An application's inflater must stay within the block it was given.
    if (!UncompressBlock(Dest, Produced, Payload, PlainLength) || Produced < 0 || Produced > FHeader.BlockSize)
      throw EArchiverUncompress(Messages().CouldNotUncompressBlock);
    return Produced;
  }
  if (PlainLength > FHeader.BlockSize) FailCorruptedBlock();
  std::memcpy(Dest, Payload, static_cast<std::size_t>(PlainLength));
  return PlainLength;
}

}  // namespace zindora
