// Tells, on the terminal, each file or folder that an extraction wrote under
// another name than its entry's (a name the destination refused, or one it
// could not tell from another), and how many there were at the end: a name
// is never changed in silence.
//
//   TReplacedNames Replaced([&](const std::string& Text) { Warn(Text); });
//   Replaced.Watch(Archive);
//   Archive.ExtractFiles();
//   Replaced.TellCount();
#pragma once

#include <functional>
#include <string>

#include "engine/archiver_root.h"

namespace zindora::terminal {

class TReplacedNames {
 public:
  using TWarn = std::function<void(const std::string& Text)>;
  explicit TReplacedNames(TWarn Warn) : FWarn(std::move(Warn)) {}

  // Warns "WANTED: written as WRITTEN" for each one Archive tells of; the
  // object must outlive Archive's extraction.
  void Watch(TArchiverRoot& Archive);
  // Warns how many there were, unless none.
  void TellCount() const;

 private:
  TWarn FWarn;
  int FCount = 0;
};

}  // namespace zindora::terminal
