/*
 * Tests the bracket that StartOperation and FinishOperation put around an archive operation: the
 * busy guard, announcing only the outermost bracket, abort requests, progress percentages,
 * remembered error answers, crypt-key prompts and elapsed time. Each test starts from a fixture
 * holding an open, empty archive, with TScriptedDialogs recording messages and prompts and
 * answering questions from queues. Tests that need an operation open one with StartOperation and
 * close it with FinishOperation. The tests show that FinishOperation resets per-operation state:
 * the abort request, the yes-to-all answer, and a reading key for an unencrypted archive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "archiver_probe.h"
#include "engine_test_support.h"

namespace zindora {
namespace {

using testing::TArchiverProbe;
using testing::TScriptedDialogs;
using testing::TTempFolder;

// An open, empty archive in a temporary folder, in English.
class OperationBracket : public ::testing::Test {
 protected:
  // English is chosen so the message and prompt texts the tests compare come out exactly as
  // written.
  void SetUp() override {
    Archive.SetLanguage(lgEnglish);
    Archive.SetFileName(Folder / "box.diz");
    Archive.Open();
  }
  TTempFolder Folder;
  TArchiverProbe Archive;
  TScriptedDialogs Dialogs;
};

// StartOperation reports progress itself, so the handler's Close and Open run inside the bracket.
// Each call is refused with one busy message, two in all.
TEST_F(OperationBracket, BusyGuardRefusesReentryFromAHandler) {
  bool Reentered = false;
  Archive.OnFileProgress = [&](TArchiverRoot& Sender, std::int32_t) {
    Reentered = true;
    Sender.Close();  // refused: the archive stays open
    Sender.Open();
  };
  Archive.StartOperation();
  EXPECT_TRUE(Reentered);
  EXPECT_TRUE(Archive.IsBusy());
  EXPECT_TRUE(Archive.Active());
  ASSERT_EQ(Dialogs.Messages.size(), 2u);
  EXPECT_EQ(Dialogs.Messages[0], "Component TArchiver is busy. Abort current operation and try again");
  Archive.FinishOperation();
  EXPECT_FALSE(Archive.IsBusy());

  // The handler is still installed, so the next StartOperation calls Close and Open again; without
  // oShowBusyMessage they are refused with no new message.
  Archive.SetOptions(Archive.Options().Exclude(oShowBusyMessage));
  Archive.StartOperation();
  EXPECT_EQ(Dialogs.Messages.size(), 2u);  // refused silently now
  Archive.FinishOperation();
}

// Only the step from no bracket to one, and from one back to none, fires the handlers; the three
// inner pairs are silent.
TEST_F(OperationBracket, OnlyTheOutermostBracketIsAnnounced) {
  std::vector<std::string> Heard;
  Archive.OnStartOperation = [&](TArchiverRoot&) { Heard.push_back("start"); };
  Archive.OnFinishOperation = [&](TArchiverRoot&) { Heard.push_back("finish"); };
  Archive.StartOperation();
  for (int File = 0; File < 3; ++File) {
    Archive.StartOperation();
    Archive.FinishOperation();
  }
  EXPECT_EQ(Heard, std::vector<std::string>{"start"});
  Archive.FinishOperation();
  EXPECT_EQ(Heard, (std::vector<std::string>{"start", "finish"}));
}

// The abort request surfaces as EAbort from the next DoProgress, yet the outer FinishOperation
// still runs its handler once and clears the busy state.
TEST_F(OperationBracket, AbortStopsAtTheNextProgressPointAndStillFinishes) {
  int Finished = 0;
  Archive.OnFinishOperation = [&](TArchiverRoot&) { ++Finished; };
  Archive.StartOperation();
  Archive.RequestAbort();
  EXPECT_THROW(Archive.DoProgress(), EAbort);
  Archive.FinishOperation();
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(Archive.IsBusy());

  Archive.StartOperation();  // the request does not carry over
  EXPECT_NO_THROW(Archive.DoProgress());
  Archive.SetState(asPackingSolid, true);
  Archive.RequestAbort();  // ignored while a solid archive is packed back
  EXPECT_NO_THROW(Archive.DoProgress());
  Archive.SetState(asPackingSolid, false);
  Archive.FinishOperation();
}

TEST_F(OperationBracket, ProgressFollowsBytesOrFilesAndTheSolidHalves) {
  std::vector<std::int32_t> Reported;
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t Percent) { Reported.push_back(Percent); };
  Archive.StartOperation();
  // Rows trace rounding to even: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38, 1/200 is 0.5
  // and gives 0, and 3/200 is 1.5 and gives 2. A zero total gives 0 whatever was processed, and
  // 150/100 reports 150, uncapped.
  const struct {
    double Processed, ToProcess;
    std::int32_t Expected;
  } ByBytes[] = {{0, 0, 0}, {50, 0, 0}, {1, 8, 12}, {3, 8, 38}, {1, 200, 0}, {3, 200, 2}, {150, 100, 150}};
  for (const auto& Row : ByBytes) {
    Archive.SetProgress(Row.Processed, Row.ToProcess, 0);
    Archive.DoProgress();
    EXPECT_EQ(Archive.Percent(), Row.Expected) << Row.Processed << "/" << Row.ToProcess;
  }
  // 60 of 100 is mapped into one half of the range: the first half while unpacking a solid archive
  // (30), and the second half while listing after open (50 + 30 = 80).
  Archive.SetProgress(60, 100, 0);
  Archive.SetState(asUnpackingSolid, true);
  Archive.DoProgress();
  EXPECT_EQ(Archive.Percent(), 30);
  Archive.SetState(asUnpackingSolid, false);
  Archive.SetState(asListingAfterOpen, true);
  Archive.DoProgress();
  EXPECT_EQ(Archive.Percent(), 80);
  Archive.SetState(asListingAfterOpen, false);

  // With oOpenSingleSegment, progress is files done over the segment's FileCount, so each of 4
  // files adds 25; the values are checked as OnFileProgress received them.
  Archive.SetOptions(Archive.Options().Include(oOpenSingleSegment));
  Archive.MutableHeader().SegmentInfo.FileCount = 4;
  Reported.clear();
  for (std::int32_t Files = 0; Files <= 4; ++Files) {
    Archive.SetProgress(0, 0, Files);
    Archive.DoProgress();
  }
  EXPECT_EQ(Reported, (std::vector<std::int32_t>{0, 25, 50, 75, 100}));
  Archive.FinishOperation();
}

// The first failure is put to the dialogs and answered yes-to-all; the second is skipped without a
// prompt. Each skipped file adds its Size of 10 to BytesProcessed, giving 20.
TEST_F(OperationBracket, YesToAllSkipsLaterFailuresWithoutAsking) {
  Archive.StartOperation();
  Archive.CurrentEntry().Name = "bad.bin";
  Archive.CurrentEntry().Size = 10;
  Dialogs.ContinueAnswers = {qrYesToAll};
  const EArchiverBadCRC Failure("Bad CRC");
  EXPECT_TRUE(Archive.HandleError(Failure));
  EXPECT_TRUE(Archive.HandleError(Failure));
  EXPECT_EQ(Dialogs.Prompts.size(), 1u);
  EXPECT_EQ(Archive.BytesProcessed(), 20);
  Archive.FinishOperation();

  Archive.StartOperation();  // a new operation asks again
  Dialogs.ContinueAnswers = {qrCancel};
  EXPECT_FALSE(Archive.HandleError(Failure));
  EXPECT_EQ(Dialogs.Prompts.size(), 2u);
  Archive.FinishOperation();
}

// No StartOperation is needed here, because StopAfterError and HandleError are exercised outside a
// bracket.
TEST_F(OperationBracket, StoppingAfterAnErrorIsSilentOnlyWhenSomeoneWasTold) {
  const std::exception_ptr Failure = std::make_exception_ptr(EArchiverBadCRC("Bad CRC"));
  Archive.SetErrorAction(eaAbort);
  // With eaAbort and no OnError handler, nobody has seen the failure, so the original exception
  // goes out.
  EXPECT_THROW(Archive.StopAfterError(Failure), EArchiverBadCRC);
  Archive.OnError = [](TArchiverRoot&, const std::exception&, const TFileEntry&, TErrorAction&) {};
  EXPECT_FALSE(Archive.HandleError(EArchiverBadCRC("Bad CRC")));
  // After an OnError handler saw the failure and left the action unchanged (HandleError returned
  // false), stopping throws a quiet EAbort instead.
  EXPECT_THROW(Archive.StopAfterError(Failure), EAbort);
  Archive.OnError = [](TArchiverRoot&, const std::exception&, const TFileEntry&, TErrorAction& Action) {
    Action = eaContinue;
  };
  EXPECT_TRUE(Archive.HandleError(EArchiverBadCRC("Bad CRC")));
}

// While adding, answers are consumed as follows: "abc" is too short; "abcd"/"abce" and "secret"/""
// each fail confirmation; "secret"/"secret" is accepted. That gives three messages and uses all
// seven answers.
TEST_F(OperationBracket, NewKeysAreCheckedForLengthAndConfirmed) {
  Archive.SetOperation(opAdding);
  Dialogs.KeyAnswers = {"abc", "abcd", "abce", "secret", "", "secret", "secret"};
  Archive.EnsureCryptKey();
  EXPECT_EQ(Archive.CryptKey(), "secret");
  EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{"The key is too short. It must contain 4 chars at least.",
                                                        "The key could not be confirmed. Enter it again.",
                                                        "The key could not be confirmed. Enter it again."}));
  Archive.EnsureCryptKey();  // known now: no more questions
  EXPECT_TRUE(Dialogs.KeyAnswers.empty());

  // An empty key forces a new prompt, and a cancelled one (nullopt) aborts.
  Archive.SetCryptKey("");
  Dialogs.KeyAnswers = {std::nullopt};
  EXPECT_THROW(Archive.EnsureCryptKey(), EAbort);
}

// While extracting, "ab" is taken without the length check or a confirmation, and FinishOperation
// forgets it and resets the operation to opNone because the archive is not flagged afCrypted.
TEST_F(OperationBracket, ReadingKeysAreTakenAsTheyComeAndForgottenUnlessTheArchiveIsEncrypted) {
  Archive.SetOperation(opExtracting);
  Dialogs.KeyAnswers = {"ab"};
  Archive.StartOperation();
  Archive.EnsureCryptKey();
  EXPECT_EQ(Archive.CryptKey(), "ab");
  EXPECT_EQ(Dialogs.Prompts.back(), "Enter the decrypt key:");
  Archive.FinishOperation();
  EXPECT_EQ(Archive.CryptKey(), "");
  EXPECT_EQ(Archive.Operation(), opNone);

  // With afCrypted set, the key supplied by the handler survives FinishOperation.
  Archive.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key = "from handler"; };
  Archive.MutableHeader().ArchiveFlags.Include(afCrypted);
  Archive.SetOperation(opCheckingIntegrity);
  Archive.StartOperation();
  Archive.EnsureCryptKey();
  Archive.FinishOperation();
  EXPECT_EQ(Archive.CryptKey(), "from handler");
}

// The sleep inside the question must be excluded from ElapsedTime, so WithPrompt stays below the
// run whose sleep is inside the bracket.
TEST_F(OperationBracket, TimeSpentInPromptsIsNotCounted) {
  constexpr auto kPause = std::chrono::milliseconds(300);
  Dialogs.DuringQuestion = [&] { std::this_thread::sleep_for(kPause); };
  Dialogs.ContinueAnswers = {qrYes};
  Archive.StartOperation();
  EXPECT_TRUE(Archive.HandleError(EArchiverBadCRC("Bad CRC")));
  Archive.FinishOperation();
  const std::int64_t WithPrompt = TimeToMilliseconds(Archive.ElapsedTime());

  // The same pause outside a prompt does count.
  Archive.OnFileProgress = [&](TArchiverRoot&, std::int32_t) { std::this_thread::sleep_for(kPause); };
  // StartOperation fires OnFileProgress, so the 300 ms sleep falls inside this bracket and is
  // timed.
  Archive.StartOperation();
  Archive.FinishOperation();
  const std::int64_t WithoutPrompt = TimeToMilliseconds(Archive.ElapsedTime());
  EXPECT_GE(WithoutPrompt, kPause.count());
  EXPECT_LT(WithPrompt, WithoutPrompt);
}

}  // namespace
}  // namespace zindora
