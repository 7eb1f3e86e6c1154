// A TArchiver whose protected machinery the tests drive directly, and a
// dialog handler that answers from a script and records what it was asked.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/archiver.h"
#include "support/dialogs.h"

namespace zindora::testing {

class TArchiverProbe : public TArchiver {
 public:
  using TArchiver::AddToFileList;
  using TArchiver::CheckReadOnly;
  using TArchiver::CompressBlock;
  using TArchiver::CryptBlock;
  using TArchiver::DecryptBlock;
  using TArchiver::DoProgress;
  using TArchiver::EnsureCryptKey;
  using TArchiver::EnterCryptKey;
  using TArchiver::FinishOperation;
  using TArchiver::GetBufferSize;
  using TArchiver::GetSegmentName;
  using TArchiver::HandleError;
  using TArchiver::MakeTempFileName;
  using TArchiver::ReadBlock;
  using TArchiver::StartOperation;
  using TArchiver::StopAfterError;
  using TArchiver::UncompressBlock;
  using TArchiver::WriteBlock;

  // Returns a reference to the archiver's own header, so edits change what later calls like
  // GetBufferSize and ReadBlock see.
  TArchiveHeader& MutableHeader() { return FHeader; }
  TFileEntry& CurrentEntry() { return FCurrentEntry; }
  // Dereferences FStream without a check, so call this only while the archive is open.
  TStream& Stream() { return *FStream; }
  void SetOperation(TArchiverOperation Value) { FOperation = Value; }
  void SetCryptKey(const std::string& Value) { FCryptKey = Value; }
  [[nodiscard]] const std::string& CryptKey() const { return FCryptKey; }
  // Sets the three progress counters directly, so DoProgress can be tested without running a real
  // operation.
  void SetProgress(double Processed, double ToProcess, std::int32_t FilesProcessed) {
    FBytesProcessed = Processed;
    FBytesToProcess = ToProcess;
    FFilesProcessed = FilesProcessed;
  }
  [[nodiscard]] double BytesProcessed() const { return FBytesProcessed; }
  // Adds the flag when Present is true and removes it when false.
  void SetState(TArchiverState Flag, bool Present) { FState.Set(Flag, Present); }
  // Exposes the working buffer so crypt tests can encrypt and decrypt in place without allocating
  // their own storage.
  std::vector<std::uint8_t>& WorkBuffer() { return FWorkBuffer; }
};

// Answers each kind of question from its own queue (cancel when empty) and
// records every text it was shown. Installed for its lifetime.
class TScriptedDialogs : public TDialogHandler {
 public:
  // Installs this object as the dialog handler when it is built and keeps the handler it replaced.
  // Nested instances therefore restore correctly only if they are destroyed in reverse order.
  TScriptedDialogs() : FPrevious(SetDialogHandler(this)) {}
  ~TScriptedDialogs() override { SetDialogHandler(FPrevious); }
  // Copying is disabled because two destructors would then both restore the same saved handler.
  TScriptedDialogs(const TScriptedDialogs&) = delete;
  TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

  // InputQuery and PasswordQuery both take answers from this one queue, front first.
  std::deque<std::optional<std::string>> KeyAnswers;  // nullopt: cancel
  // An empty queue answers qrCancel.
  std::deque<int> ContinueAnswers;
  // Holds key prompts and continue-question error texts in the order they were asked.
  std::vector<std::string> Prompts;
  std::vector<std::string> Messages;
  // Runs after the question is recorded and before it is answered. A test can use it to act while
  // the archiver waits for a reply.
  std::function<void()> DuringQuestion;

  bool InputQuery(const std::string&, const std::string& Prompt, std::string& Value) override {
    return Answer(Prompt, Value);
  }
  bool PasswordQuery(const std::string&, const std::string& Prompt, std::string& Value) override {
    return Answer(Prompt, Value);
  }
  // Every overwrite question is cancelled. Nothing is recorded for it.
  int QueryFileOverwrite(const TQueryOverwriteParams&) override { return qrCancel; }
  int QueryContinue(const TQueryContinueParams& Params) override {
    Prompts.push_back(Params.ErrorText);
    if (DuringQuestion) DuringQuestion();
    if (ContinueAnswers.empty()) return qrCancel;
    const int Result = ContinueAnswers.front();
    ContinueAnswers.pop_front();
    return Result;
  }
  int MessageBox(const std::string& Text, int, TMsgDlgButtons) override {
    Messages.push_back(Text);
    return mrOk;
  }

 private:
  // Returns false on an empty queue or a nullopt entry, and leaves Value untouched in both cases.
  bool Answer(const std::string& Prompt, std::string& Value) {
    Prompts.push_back(Prompt);
    if (KeyAnswers.empty()) return false;
    const std::optional<std::string> Next = KeyAnswers.front();
    KeyAnswers.pop_front();
    if (!Next) return false;
    Value = *Next;
    return true;
  }
  TDialogHandler* FPrevious;
};

}  // namespace zindora::testing
