// When the open archive file is pushed to the device. The header is the
// only record rewritten in place and it counts what lies before it, so a
// push before a header rewrite is what keeps the header from reaching the
// device ahead of the blocks it counts; the push at the end of an operation
// makes the last header durable too. Owned by the component, used on its
// calling thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "engine/archive_types.h"
#include "support/file_stream.h"

namespace zindora::detail {

class TArchiveFlusher {
 public:
  // How long fpInterval lets written data wait before a header rewrite.
  static constexpr std::chrono::milliseconds kInterval{1000};

  [[nodiscard]] TFlushPolicy Policy() const { return FPolicy; }
  void SetPolicy(TFlushPolicy Value) { FPolicy = Value; }

  // Before the header of Archive is rewritten.
  void BeforeHeader(TFileStream& Archive);
  // After the header was rewritten: the archive holds unpushed data.
  void AfterHeader() {
    FPending = true;
    FFresh = false;
  }
  // The archive file was just created: its folder entry is pushed with it.
  void Created(const std::string& FileName);
  // Pushes what is pending (the end of an operation, closing the file).
  void Settle(TFileStream& Archive);
  // Settle for a failure path: a push that fails is not raised, so that the
  // failure being reported is not replaced; false when it failed.
  [[nodiscard]] bool TrySettle(TFileStream& Archive) noexcept;
  // The archive file was closed or replaced: nothing is pending any more.
  void Forget();

 private:
  void Push(TFileStream& Archive);

  TFlushPolicy FPolicy = fpInterval;
  bool FPending = false;
  // Created and still without its first header: nothing to push before it.
  bool FFresh = false;
  std::string FCreatedFolder;
  // None yet: the first header rewrite under fpInterval is due at once.
  std::optional<std::chrono::steady_clock::time_point> FLastPush;
};

}  // namespace zindora::detail
