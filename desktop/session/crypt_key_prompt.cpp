/*
 * Asks for encryption keys in a modal dialog and turns each answer into the key the archive
 * component uses. Ask fills the dialog and stores a refusal check, then runs it modally. The
 * overridden accept runs that check before the dialog may close. AttachCryptKeyPrompts installs
 * two handlers that capture Prompt and the component's messages by reference, so both must outlive
 * any operation that can raise a key event. Either handler throws EAbort on Cancel.
 */
#include "session/crypt_key_prompt.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

#include "engine/exceptions.h"
#include "engine/key_convention.h"
#include "engine/text_format.h"
#include "support/dialogs.h"
#include "translation/text_lookup.h"
#include "ui_crypt_key_prompt.h"

namespace zindora::desktop {

namespace {

QString Text(const std::string& CatalogueText) { return QString::fromStdString(CatalogueText); }

// Reading keys are checked for their length only; the cipher's limits are
// the business of whoever encrypted.
QString LengthRefusal(const QString& Typed, const TArchMessages& Messages) {
  // Counts UTF-8 bytes, not characters: three Chinese characters count as nine.
  if (static_cast<std::int32_t>(Typed.toStdString().size()) >= kMinTypedKeyLength) return {};
  return Text(FormatText(Messages.KeyTooShort, {kMinTypedKeyLength}));
}

std::string ComponentKeyOf(const QString& Typed) {
  // The suffix setting is read again on every call; if it is missing or empty, kDefaultKeySuffix
  // is used.
  const QString Suffix = QSettings(QStringLiteral("Zindora"), QStringLiteral("Zindora")).value("KeySuffix").toString();
  return ComponentKey(Typed.toStdString(), Suffix.isEmpty() ? kDefaultKeySuffix : Suffix.toStdString());
}

}  // namespace

TEnterCryptKey::TEnterCryptKey(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FUi(std::make_unique<Ui::TEnterCryptKey>()) {
  FUi->setupUi(this);
  // OK goes through the overridden accept, so the current refusal check can keep the dialog open.
  connect(FUi->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->cbHideKey, &QCheckBox::toggled, this,
          [this](bool Hidden) { FUi->edKey->setEchoMode(Hidden ? QLineEdit::Password : QLineEdit::Normal); });
}

TEnterCryptKey::~TEnterCryptKey() = default;

std::optional<QString> TEnterCryptKey::Ask(const QString& Prompt, const QString& Text, TRefusal Refusal) {
  FUi->lPrompt->setText(Prompt);
  FUi->edKey->setText(Text);
  // The check stays stored until the next Ask replaces it, and accept consults it.
  FRefusal = std::move(Refusal);
  const bool Confirmed = exec() == QDialog::Accepted;
  // The text is read before the edit is cleared; clearing it first would return an empty key.
  const QString Typed = FUi->edKey->text();
  // The key leaves the window with the answer.
  FUi->edKey->clear();
  if (!Confirmed) return std::nullopt;
  return Typed;
}

void TEnterCryptKey::accept() {
  if (FRefusal) {
    // A non-empty objection keeps the dialog open and selects the key so it can be retyped.
    if (const QString Objection = FRefusal(FUi->edKey->text()); !Objection.isEmpty()) {
      (void)EngineMessageBox(Objection.toStdString(), mtWarning, mbOK);
      FUi->edKey->setFocus();
      FUi->edKey->selectAll();
      return;
    }
  }
  QDialog::accept();
}

void TEnterCryptKey::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // The dialog is re-centred on the primary screen each time it is shown; with no screen, it stays
  // where it is.
  if (const QScreen* Screen = QGuiApplication::primaryScreen()) move(Screen->geometry().center() - rect().center());
  FUi->edKey->setFocus();
  FUi->edKey->selectAll();
}

void AttachCryptKeyPrompts(TCustomArchiver& Archiver, TEnterCryptKey& Prompt) {
  const TArchMessages& Messages = Archiver.Messages();
  Archiver.OnEnterCryptKey = [&Prompt, &Messages](TArchiverRoot&, std::string& Key) {
    const auto NewKeyObjection = [&Messages](const QString& Typed) {
      return Text(NewKeyRefusal(Typed.toStdString(), ComponentKeyOf(Typed), Messages));
    };
    const auto LengthObjection = [&Messages](const QString& Typed) { return LengthRefusal(Typed, Messages); };
    for (;;) {
      const std::optional<QString> Typed = Prompt.Ask(Text(Messages.EnterCryptKey), {}, NewKeyObjection);
      if (!Typed) throw EAbort();
      // The confirmation only gets the length check, because it must also equal the first entry,
      // which already passed NewKeyRefusal.
      const std::optional<QString> Confirmation = Prompt.Ask(Text(Messages.ConfirmCryptKey), {}, LengthObjection);
      if (!Confirmation) throw EAbort();
      // The two entries are compared as typed, before the suffix is added; a mismatch shows a
      // warning and starts both prompts over.
      if (*Confirmation == *Typed) {
        Key = ComponentKeyOf(*Typed);
        return;
      }
      QMessageBox::warning(&Prompt, NoteCaption(), Text(Messages.KeyNotConfirmed));
    }
  };
  Archiver.OnRequestCryptKey = [&Prompt, &Messages](TArchiverRoot&, std::string& Key) {
    // The edit starts with the key the component passed in, so a key offered earlier can be
    // confirmed or changed.
    const std::optional<QString> Typed =
        Prompt.Ask(Text(Messages.EnterDecryptKey), QString::fromStdString(Key),
                   [&Messages](const QString& Entered) { return LengthRefusal(Entered, Messages); });
    if (!Typed) throw EAbort();
    Key = ComponentKeyOf(*Typed);
  };
}

}  // namespace zindora::desktop
