/*
 * The one installed lookup lives in a function-local static; TextById answers an empty text while
 * it is empty.
 */
#include "translation/text_lookup.h"

#include <utility>

namespace zindora::desktop {

namespace {

TTextSource& Source() {
  static TTextSource Installed;
  return Installed;
}

}  // namespace

void SetTextSource(TTextSource Lookup) { Source() = std::move(Lookup); }

QString TextById(int Id) { return Source() ? Source()(Id) : QString(); }

}  // namespace zindora::desktop
