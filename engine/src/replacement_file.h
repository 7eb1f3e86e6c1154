// A file in which a replacement of the archive file is built.
#pragma once

#include <unistd.h>

#include <string>

namespace zindora::detail {

// Removes the file on destruction unless Keep() was set: once it has taken
// the archive's place, or when it holds the only complete copy of the
// archive after a failed replacement.
class TReplacementFile {
 public:
  explicit TReplacementFile(std::string Name) : FName(std::move(Name)) {}
  ~TReplacementFile() {
    if (!FKeep) (void)::unlink(FName.c_str());  // best effort: it lies outside the archive
  }
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  [[nodiscard]] const std::string& Name() const { return FName; }
  [[nodiscard]] bool& Keep() { return FKeep; }

 private:
  std::string FName;
  bool FKeep = false;
};

}  // namespace zindora::detail
