// A component state flag held for the lifetime of a scope and removed on
// every path out of it, exceptions included.
#pragma once

#include "engine/archive_types.h"

namespace zindora::detail {

class TStateScope {
 public:
  TStateScope(TArchiverStates& States, TArchiverState Flag) : FStates(States), FFlag(Flag) { FStates.Include(Flag); }
  ~TStateScope() { FStates.Exclude(FFlag); }
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;

 private:
  TArchiverStates& FStates;
  TArchiverState FFlag;
};

}  // namespace zindora::detail
