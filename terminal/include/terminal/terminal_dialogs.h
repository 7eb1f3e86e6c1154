// The engine's dialogs on a terminal: questions on standard error, answers
// from standard input, keys typed without echo. Without a terminal every
// question is answered as a cancelled dialog would be, except the overwrite
// question: it raises std::runtime_error naming the file, so that the
// command ends with the reason rather than as if stopped by the user.
#pragma once

#include "support/dialogs.h"

namespace zindora::terminal {

class TTerminalDialogs final : public TDialogHandler {
 public:
  // Interactive: standard input is a terminal the user answers on.
  explicit TTerminalDialogs(bool Interactive);

  [[nodiscard]] bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  [[nodiscard]] bool PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  [[nodiscard]] int QueryFileOverwrite(const TQueryOverwriteParams& Params) override;
  [[nodiscard]] int QueryContinue(const TQueryContinueParams& Params) override;
  [[nodiscard]] int MessageBox(const std::string& Text, int DialogType, TMsgDlgButtons Buttons) override;

 private:
  // Reads one line; false at the end of input.
  [[nodiscard]] bool ReadAnswer(std::string& Answer, bool Echo) const;
  // Asks until the answer's first letter is one of Letters; returns its
  // index, or -1 at the end of input.
  [[nodiscard]] int Choose(const std::string& Question, const std::string& Letters) const;

  bool FInteractive;
  TCancellingDialogHandler FCancelling;
};

}  // namespace zindora::terminal
