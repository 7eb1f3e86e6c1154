// The engine's only way to talk to the user: an input query, a password query,
// the file-overwrite and continue-after-error confirmations, and a message box.
//
// The engine calls the free functions below; they forward to the installed
// TDialogHandler. A front end (the CLI on the terminal, the application with
// Qt dialogs) installs its handler once at start-up, before any engine
// operation, and keeps it alive until it installs another or nullptr. Without
// a handler every question is answered "cancel", so a library user never
// blocks on a prompt it did not ask for.
//
// Threading: the handler pointer is held atomically; its methods run on the
// thread that runs the engine operation asking the question. The module-wide
// dialog texts are plain strings: change them (the message catalogue does,
// whenever a language is applied) only while no dialog is being shown.
//
//   class TTerminalDialogs final : public zindora::TDialogHandler { ... };
//   TTerminalDialogs Dialogs;
//   zindora::SetDialogHandler(&Dialogs);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "support/ole_time.h"

namespace zindora {

// Texts the dialogs show; "&" marks the access key of a button.
struct TDialogTexts {
  std::string Ok = "OK";
  std::string Cancel = "&Cancel";
  std::string Information = "Information";
  std::string Warning = "Warning";
  std::string Confirmation = "Confirmation";
  std::string Error = "Error";
  std::string Yes = "&Yes";
  std::string YesToAll = "Yes to &All";
  std::string No = "&No";
  std::string ReplaceFile = "Replace File :";
  std::string WithFile = "With File :";
  std::string ConfirmFileOverwrite = "Confirm File Overwrite";
  std::string AFile = "File";
  std::string CanContinue = "Do you want to continue ?";
};

// The one instance for the whole process, starting with the defaults above.
[[nodiscard]] TDialogTexts& DialogTexts();

// What a dialog is given; Value receives the edited text when OK is pressed.
struct TQueryParams {
  std::string Caption;
  std::string Prompt;
  std::string Value;
};

struct TQueryOverwriteParams {
  std::string ExistingName;
  std::string NewName;
  std::int64_t ExistingSize = 0;
  std::int64_t NewSize = 0;
  TDateTime ExistingDate = 0;
  TDateTime NewDate = 0;
};

struct TQueryContinueParams {
  std::string ErrorText;
  std::string EntryName;
  std::int64_t EntrySize = 0;
  TDateTime EntryDate = 0;
};

// Message box results.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// Results of the overwrite and continue confirmations. The engine treats
// qrYesToAll as yes without asking again during the same operation; on the
// overwrite dialog qrCancel stops the whole operation and qrNo or qrClosed
// skip the file, on the continue dialog qrCancel (its No button) stops.
inline constexpr int qrClosed = 0;
inline constexpr int qrCancel = 2;
inline constexpr int qrYes = 6;
inline constexpr int qrNo = 101;
inline constexpr int qrYesToAll = 102;

// Message box dialog types; any other value shows as information.
inline constexpr int mtWarning = 0;
inline constexpr int mtError = 1;
inline constexpr int mtInformation = 2;
inline constexpr int mtConfirmation = 3;

// Message box buttons, a bit set.
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYes = 1;
inline constexpr TMsgDlgButtons mbNo = 2;
inline constexpr TMsgDlgButtons mbOK = 4;
inline constexpr TMsgDlgButtons mbCancel = 8;
inline constexpr TMsgDlgButtons mbAbort = 16;
inline constexpr TMsgDlgButtons mbRetry = 32;
inline constexpr TMsgDlgButtons mbIgnore = 64;

enum class TButtonLayout { AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel, OkCancel, Ok };

// The layout for a button set: the first of the layouts above, in that order,
// whose buttons are all in the set; OK alone otherwise.
[[nodiscard]] TButtonLayout ChooseButtonLayout(TMsgDlgButtons Buttons);
// The results of the layout's buttons, left to right.
[[nodiscard]] std::span<const int> LayoutResults(TButtonLayout Layout);

enum class TDialogIcon { Warning, Error, Question, Information };

struct TMessageBoxStyle {
  std::string Caption;
  TDialogIcon Icon = TDialogIcon::Information;
};

// Caption (from the dialog texts) and icon for a dialog type.
[[nodiscard]] TMessageBoxStyle MessageBoxStyle(int DialogType);

// "1,234,567 bytes  2024-05-06 07:08:10": the size/date line of the
// confirmation dialogs.
[[nodiscard]] std::string FormatSizeDateLine(std::int64_t Size, TDateTime Date);

// Implemented by a front end. Each method shows a modal question and returns
// the answer; InputQuery and PasswordQuery may change Value only to hand back
// the edited text.
class TDialogHandler {
 public:
  virtual ~TDialogHandler() = default;

  // true when OK was pressed.
  [[nodiscard]] virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
  // As InputQuery, with the typed characters masked.
  [[nodiscard]] virtual bool PasswordQuery(const std::string& Caption, const std::string& Prompt,
                                           std::string& Value) = 0;
  // qrYes, qrNo, qrYesToAll, qrCancel or qrClosed.
  [[nodiscard]] virtual int QueryFileOverwrite(const TQueryOverwriteParams& Params) = 0;
  // qrYes, qrYesToAll, qrCancel (No) or qrClosed.
  [[nodiscard]] virtual int QueryContinue(const TQueryContinueParams& Params) = 0;
  // One of the mr results of the layout ChooseButtonLayout(Buttons) offers.
  [[nodiscard]] virtual int MessageBox(const std::string& Text, int DialogType, TMsgDlgButtons Buttons) = 0;
};

// Answers "cancel" to everything: false, qrCancel, and the message box's
// Cancel, else No, else Abort, else OK button.
class TCancellingDialogHandler final : public TDialogHandler {
 public:
  [[nodiscard]] bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  [[nodiscard]] bool PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  [[nodiscard]] int QueryFileOverwrite(const TQueryOverwriteParams& Params) override;
  [[nodiscard]] int QueryContinue(const TQueryContinueParams& Params) override;
  [[nodiscard]] int MessageBox(const std::string& Text, int DialogType, TMsgDlgButtons Buttons) override;
};

// Installs NewHandler (not owned) and returns the one it replaces, nullptr for
// the default; nullptr restores the default TCancellingDialogHandler.
TDialogHandler* SetDialogHandler(TDialogHandler* NewHandler);

// Longest edited text a query hands back, in UTF-8 characters (code points).
inline constexpr std::size_t kMaxQueryLength = 511;

// The calls the engine makes. The queries copy the edited text, cut to
// kMaxQueryLength characters, into Value only when they return true.
[[nodiscard]] bool InputQueryDialog(const std::string& Caption, const std::string& Prompt, std::string& Value);
[[nodiscard]] bool PasswordQueryDialog(const std::string& Caption, const std::string& Prompt, std::string& Value);
[[nodiscard]] int QueryFileOverwrite(const std::string& ExistingName, const std::string& NewName,
                                     std::int64_t ExistingSize, TDateTime ExistingDate, std::int64_t NewSize,
                                     TDateTime NewDate);
[[nodiscard]] int QueryContinue(const std::string& ErrorText, const std::string& EntryName, std::int64_t EntrySize,
                                TDateTime EntryDate);
[[nodiscard]] int EngineMessageBox(const std::string& Text, int DialogType, TMsgDlgButtons Buttons);

}  // namespace zindora
