/*
 * Every dialog except MessageBox hands over to FCancelling when not interactive, and the overwrite
 * question throws instead. Otherwise it clears the line with StartQuestion, prints its texts to
 * standard error through ForStandardError, and reads the answer with ReadAnswer or Choose. Choose
 * gives an index into a letter string, and each caller maps that index through its own result
 * table; the -1 of end of input becomes qrCancel. MessageBox prints its text even without a
 * terminal, and it answers an OK-only box itself.
 */
#include "terminal/terminal_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <stdexcept>

#include "terminal/terminal_echo.h"
#include "terminal/terminal_text.h"

namespace zindora::terminal {

namespace {

// Dialog texts carry "&" before their accelerator letter.
std::string WithoutAccelerator(std::string Text) {
  // Every "&" is removed, so "&Yes" becomes "Yes".
  Text.erase(std::remove(Text.begin(), Text.end(), '&'), Text.end());
  return Text;
}

// Questions start on a clean line: a progress bar may be showing.
void StartQuestion() {
  // "\r" returns to column zero and "ESC [ K" erases to the end of the line, wiping a progress
  // bar; pipes do not get these codes.
  if (::isatty(STDERR_FILENO) != 0) std::cerr << "\r\033[K";
}

}  // namespace

TTerminalDialogs::TTerminalDialogs(bool Interactive) : FInteractive(Interactive) {}

bool TTerminalDialogs::ReadAnswer(std::string& Answer, bool Echo) const {
  if (Echo) return static_cast<bool>(std::getline(std::cin, Answer));
  // Echo is restored when this object goes out of scope, even when getline fails.
  const TEchoOff Silent(STDIN_FILENO);
  const bool Read = static_cast<bool>(std::getline(std::cin, Answer));
  // The user's Enter was not echoed, so the line break is written here.
  std::cerr << '\n';
  return Read;
}

int TTerminalDialogs::Choose(const std::string& Question, const std::string& Letters) const {
  for (;;) {
    std::cerr << Question << " [" << Letters << "] " << std::flush;
    std::string Answer;
    if (!ReadAnswer(Answer, true)) return -1;
    // An empty line asks again rather than choosing.
    if (Answer.empty()) continue;
    // Only the first character counts, lowercased, so "Y" and "yes" both give index 0; a character
    // not in Letters asks again.
    const std::size_t Index = Letters.find(static_cast<char>(std::tolower(static_cast<unsigned char>(Answer[0]))));
    if (Index != std::string::npos) return static_cast<int>(Index);
  }
}

bool TTerminalDialogs::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  if (!FInteractive) return FCancelling.InputQuery(Caption, Prompt, Value);
  StartQuestion();
  // The current Value is shown in brackets as the default, and an empty answer keeps it.
  std::cerr << ForStandardError(Prompt + (Value.empty() ? "" : " [" + Value + "]")) << ' ' << std::flush;
  std::string Answer;
  if (!ReadAnswer(Answer, true)) return false;
  if (!Answer.empty()) Value = Answer;
  return true;
}

bool TTerminalDialogs::PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  if (!FInteractive) return FCancelling.PasswordQuery(Caption, Prompt, Value);
  StartQuestion();
  std::cerr << ForStandardError(Prompt) << ' ' << std::flush;
  // The answer goes straight into Value, read without echo.
  return ReadAnswer(Value, false);
}

int TTerminalDialogs::QueryFileOverwrite(const TQueryOverwriteParams& Params) {
  // A cancel would end the command as if the user had stopped it, without
  // a word; the script is told why it stopped instead.
  if (!FInteractive)
    throw std::runtime_error(Params.ExistingName +
                             " exists, and without a terminal nobody can answer whether to replace it "
                             "(use --overwrite always, skip or update)");
  StartQuestion();
  const TDialogTexts& Texts = DialogTexts();
  std::cerr << Texts.ReplaceFile << ' ' << ForStandardError(Params.ExistingName) << "\n  "
            << FormatSizeDateLine(Params.ExistingSize, Params.ExistingDate) << '\n'
            << Texts.WithFile << ' ' << ForStandardError(Params.NewName) << "\n  "
            << FormatSizeDateLine(Params.NewSize, Params.NewDate) << '\n';
  // yes, no, all, cancel
  static constexpr int kResults[] = {qrYes, qrNo, qrYesToAll, qrCancel};
  // The order of the letters "ynac" matches kResults, so "a" at index 2 gives qrYesToAll.
  const int Choice = Choose(WithoutAccelerator(Texts.ConfirmFileOverwrite) + " (" + WithoutAccelerator(Texts.Yes) +
                                "/" + WithoutAccelerator(Texts.No) + "/" + WithoutAccelerator(Texts.YesToAll) + "/" +
                                WithoutAccelerator(Texts.Cancel) + ")",
                            "ynac");
  return Choice < 0 ? qrCancel : kResults[Choice];
}

int TTerminalDialogs::QueryContinue(const TQueryContinueParams& Params) {
  if (!FInteractive) return FCancelling.QueryContinue(Params);
  StartQuestion();
  const TDialogTexts& Texts = DialogTexts();
  std::cerr << Texts.Error << " : " << ForStandardError(Params.ErrorText) << '\n'
            << Texts.AFile << " : " << ForStandardError(Params.EntryName) << "\n  "
            << FormatSizeDateLine(Params.EntrySize, Params.EntryDate) << '\n';
  // Here "n" at index 1 maps to qrCancel: declining to continue stops the work.
  static constexpr int kResults[] = {qrYes, qrCancel, qrYesToAll};
  const int Choice = Choose(Texts.CanContinue + " (" + WithoutAccelerator(Texts.Yes) + "/" +
                                WithoutAccelerator(Texts.No) + "/" + WithoutAccelerator(Texts.YesToAll) + ")",
                            "yna");
  return Choice < 0 ? qrCancel : kResults[Choice];
}

int TTerminalDialogs::MessageBox(const std::string& Text, int DialogType, TMsgDlgButtons Buttons) {
  StartQuestion();
  const TMessageBoxStyle Style = MessageBoxStyle(DialogType);
  std::cerr << WithoutAccelerator(Style.Caption) << ": " << ForStandardError(Text, true) << '\n';
  const TButtonLayout Layout = ChooseButtonLayout(Buttons);
  // A box with only OK needs no answer, so mrOk is returned even without a terminal.
  if (Layout == TButtonLayout::Ok) return mrOk;
  if (!FInteractive) return FCancelling.MessageBox(Text, DialogType, Buttons);
  // Yes goes ahead with the layout's first button; No declines as closing
  // the box would, except where the box itself offers No.
  const int Choice = Choose(WithoutAccelerator(DialogTexts().Yes) + "/" + WithoutAccelerator(DialogTexts().No), "yn");
  // Yes takes the first result of the layout's buttons.
  if (Choice == 0) return LayoutResults(Layout).front();
  const bool OffersNo = Layout == TButtonLayout::YesNo || Layout == TButtonLayout::YesNoCancel;
  // For example, "n" on a YesNo box gives mrNo; on other layouts, and at end of input, the answer
  // is the cancelling handler's.
  return Choice == 1 && OffersNo ? mrNo : FCancelling.MessageBox(Text, DialogType, Buttons);
}

}  // namespace zindora::terminal
