// The engine's cleanups around a step: run on each way out, once, and a
// cleanup that fails while the step's failure is on its way replaces it
// rather than ending the program, as a catch block's would.
#include "scope_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zindora::detail {
namespace {

TEST(ScopeExit, CleanUpAfterRunsTheCleanupOnceOnEachWayOut) {
  int Cleanups = 0;
  EXPECT_EQ(CleanUpAfter([] { return 7; }, [&] { ++Cleanups; }), 7);
  EXPECT_EQ(Cleanups, 1);
  EXPECT_THROW(CleanUpAfter([] { throw std::runtime_error("step"); }, [&] { ++Cleanups; }), std::runtime_error);
  EXPECT_EQ(Cleanups, 2);
}

TEST(ScopeExit, UndoOnFailureUndoesOnlyAFailedStep) {
  int Undos = 0;
  EXPECT_EQ(UndoOnFailure([] { return std::string("done"); }, [&] { ++Undos; }), "done");
  EXPECT_EQ(Undos, 0);
  EXPECT_THROW(UndoOnFailure([] { throw std::runtime_error("step"); }, [&] { ++Undos; }), std::runtime_error);
  EXPECT_EQ(Undos, 1);
}

TEST(ScopeExit, AFailingCleanupGoesOnInTheStepsFailuresPlace) {
  const auto FailingStep = [] { throw std::runtime_error("step"); };
  const auto FailingCleanup = [] { throw std::logic_error("cleanup"); };
  for (const bool UndoOnly : {false, true}) {
    SCOPED_TRACE(UndoOnly ? "UndoOnFailure" : "CleanUpAfter");
    try {
      if (UndoOnly)
        UndoOnFailure(FailingStep, FailingCleanup);
      else
        CleanUpAfter(FailingStep, FailingCleanup);
      FAIL() << "nothing thrown";
    } catch (const std::logic_error& Error) {
      EXPECT_STREQ(Error.what(), "cleanup");
    }
  }
  // After a step that succeeded, the cleanup's failure goes out as any other.
  EXPECT_THROW(CleanUpAfter([] {}, FailingCleanup), std::logic_error);
}

}  // namespace
}  // namespace zindora::detail
