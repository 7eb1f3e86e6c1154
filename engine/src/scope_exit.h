// Undoing and releasing on the way out of a step, exceptions included: the
// one shape of "catch (...) { cleanup; throw; }" in the engine.
//
// These are functions around the step rather than guard objects whose
// destructor cleans up: the engine's cleanups write headers, close and
// reopen archive files, and may fail themselves; a destructor could not let
// that failure out while another exception is on its way (std::terminate).
// Here a failing cleanup goes on in the step's failure's place, as from a
// catch block.
//
//   CleanUpAfter([&] { PackSolidArchive(); }, [&] { CloseSolid(); });
#pragma once

#include <type_traits>
#include <utility>

namespace zindora::detail {

// Runs Step and returns its result; when Step fails, Undo runs before the
// failure goes on.
template <typename TStep, typename TUndo>
decltype(auto) UndoOnFailure(TStep&& Step, TUndo&& Undo) {
  try {
    return std::forward<TStep>(Step)();
  } catch (...) {
    std::forward<TUndo>(Undo)();
    throw;
  }
}

// Runs Step, then Cleanup on every way out of it; returns Step's result.
template <typename TStep, typename TCleanup>
decltype(auto) CleanUpAfter(TStep&& Step, TCleanup&& Cleanup) {
  if constexpr (std::is_void_v<std::invoke_result_t<TStep>>) {
    UndoOnFailure(std::forward<TStep>(Step), Cleanup);
    Cleanup();
  } else {
    auto Result = UndoOnFailure(std::forward<TStep>(Step), Cleanup);
    Cleanup();
    return Result;
  }
}

}  // namespace zindora::detail
