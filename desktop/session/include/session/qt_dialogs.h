// The engine's questions as Qt dialogs, owned by the window in front.
//
// Message boxes carry the program's caption "提示" and the warning icon,
// with the buttons the engine asks for, labelled from DialogTexts(). Input
// and key queries are line edits (the key masked); the overwrite and
// continue questions name the files with their sizes and dates. Closing a
// dialog answers as the engine's "closed" or "cancel" does.
#pragma once

#include "support/dialogs.h"

class QMessageBox;
class QWidget;

namespace zindora::desktop {

class TQtDialogs final : public TDialogHandler {
 public:
  [[nodiscard]] bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  [[nodiscard]] bool PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
  [[nodiscard]] int QueryFileOverwrite(const TQueryOverwriteParams& Params) override;
  [[nodiscard]] int QueryContinue(const TQueryContinueParams& Params) override;
  [[nodiscard]] int MessageBox(const std::string& Text, int DialogType, TMsgDlgButtons Buttons) override;

  // The window a dialog belongs to: the modal one in front, else the active
  // one, else none.
  [[nodiscard]] static QWidget* WindowInFront();
};

}  // namespace zindora::desktop
