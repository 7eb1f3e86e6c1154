/*
 * Watch hooks the archive so each replaced name is counted and warned about at once; TellCount
 * reports the total.
 */
#include "terminal/replaced_names.h"

namespace zindora::terminal {

void TReplacedNames::Watch(TArchiverRoot& Archive) {
  Archive.OnNameReplaced = [this](TArchiverRoot&, const TFileEntry&, const std::string& Wanted,
                                  const std::string& Written) {
    // Only this handler raises FCount, so TellCount stays silent unless Watch was called.
    ++FCount;
    FWarn(Wanted + ": written as " + Written);
  };
}

void TReplacedNames::TellCount() const {
  if (FCount == 0) return;
  FWarn(std::to_string(FCount) + (FCount == 1 ? " name" : " names") +
        " written otherwise: the destination refused them or could not tell them from another");
}

}  // namespace zindora::terminal
