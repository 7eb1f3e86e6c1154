// TEnterCryptKey: the window that asks for the key of encrypted files, and
// the answers it gives the archive component's two key events. A new key is
// typed twice (until both agree) and must suit the cipher; a key for reading
// is typed once. Keys shorter than ten characters get the box's suffix, as
// zindora-cli does, so a box encrypted by one opens in the other. Cancel at
// any prompt stops the operation without a message. The keys are never
// kept: the component forgets them when its operation ends.
//
//   TEnterCryptKey Prompt(&Main);
//   AttachCryptKeyPrompts(Session.Archiver1, Prompt);
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

#include "engine/custom_archiver.h"

namespace Ui {
class TEnterCryptKey;
}

namespace zindora::desktop {

class TEnterCryptKey : public QDialog {
  Q_OBJECT

 public:
  explicit TEnterCryptKey(QWidget* Parent = nullptr);
  ~TEnterCryptKey() override;

  // Why a typed key is refused (the text a message box shows), or "".
  using TRefusal = std::function<QString(const QString& Typed)>;
  // Shows the window modally with Prompt and the edit holding Text; the typed
  // key, or nothing when the user cancelled. OK is refused while Refusal
  // has an objection.
  [[nodiscard]] std::optional<QString> Ask(const QString& Prompt, const QString& Text, TRefusal Refusal);

  void accept() override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  std::unique_ptr<Ui::TEnterCryptKey> FUi;
  TRefusal FRefusal;
};

// Answers Archiver's OnEnterCryptKey and OnRequestCryptKey with Prompt.
void AttachCryptKeyPrompts(TCustomArchiver& Archiver, TEnterCryptKey& Prompt);

}  // namespace zindora::desktop
