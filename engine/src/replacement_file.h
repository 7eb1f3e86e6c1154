// A file in which a replacement of the archive file is built.
#pragma once

#include <unistd.h>

#include <string>
#include <utility>

namespace zindora::detail {

// Removes the file on destruction unless Keep() was set, once it has taken
// the archive's place.
class TReplacementFile {
 public:
  explicit TReplacementFile(std::string Name) : FName(std::move(Name)) {}
  ~TReplacementFile() {
    if (!FKeep) (void)::unlink(FName.c_str());  // best effort: it lies outside the archive
  }
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;
  TReplacementFile& operator=(TReplacementFile&& Other) noexcept {
    std::swap(FName, Other.FName);
    std::swap(FKeep, Other.FKeep);
    return *this;
  }

  [[nodiscard]] const std::string& Name() const { return FName; }
  [[nodiscard]] bool& Keep() { return FKeep; }

 private:
  std::string FName;
  bool FKeep = false;
};

}  // namespace zindora::detail
