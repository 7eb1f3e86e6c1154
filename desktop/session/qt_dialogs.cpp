#include "session/qt_dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "translation/size_text.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

#include <utility>
#include <vector>

namespace zindora::desktop {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// "1,843 Bytes  2026/12/13 16:01:28", in the words and date form of the box list.
QString SizeDateLine(std::int64_t Size, TDateTime Date) {
  return FillText(TextById(Size == 1 ? kByteText : kBytesText), {GroupedNumber(Size)}) + QStringLiteral("  ") +
         DateText(Date);
}

// A question with a button per answer; the answer of the button pressed, or
// ClosedAnswer when the box was closed. A box without a button for
// ClosedAnswer cannot be closed: the user chooses one of the answers.
int Ask(const QString& Text, const std::vector<std::pair<std::string, int>>& Buttons, int ClosedAnswer) {
  QMessageBox Box(QMessageBox::Warning, NoteCaption(), Text, QMessageBox::NoButton, TQtDialogs::WindowInFront());
  std::vector<std::pair<QAbstractButton*, int>> Answers;
  for (const auto& [Label, Answer] : Buttons) {
    QAbstractButton* Button = Box.addButton(Q(Label), QMessageBox::AcceptRole);
    Answers.emplace_back(Button, Answer);
    // Escape and the close box answer as this button does.
    if (Answer == ClosedAnswer) Box.setEscapeButton(Button);
  }
  Box.exec();
  for (const auto& [Button, Answer] : Answers)
    if (Box.clickedButton() == Button) return Answer;
  return ClosedAnswer;
}

bool Query(const std::string& Caption, const std::string& Prompt, std::string& Value, QLineEdit::EchoMode Echo) {
  bool Accepted = false;
  const QString Edited =
      QInputDialog::getText(TQtDialogs::WindowInFront(), Q(Caption), Q(Prompt), Echo, Q(Value), &Accepted);
  if (Accepted) Value = Edited.toStdString();
  return Accepted;
}

std::string ButtonText(int Result) {
  const TDialogTexts& Texts = DialogTexts();
  switch (Result) {
    case mrOk:
      return Texts.Ok;
    case mrCancel:
      return Texts.Cancel;
    case mrYes:
      return Texts.Yes;
    case mrNo:
      return Texts.No;
    // The core's catalogue has no words for these three: Qt's own, in the
    // language its translations were loaded for.
    case mrAbort:
      return QCoreApplication::translate("QPlatformTheme", "Abort").toStdString();
    case mrRetry:
      return QCoreApplication::translate("QPlatformTheme", "Retry").toStdString();
    default:
      return QCoreApplication::translate("QPlatformTheme", "Ignore").toStdString();
  }
}

}  // namespace

QWidget* TQtDialogs::WindowInFront() {
  if (QWidget* Modal = QApplication::activeModalWidget()) return Modal;
  return QApplication::activeWindow();
}

bool TQtDialogs::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return Query(Caption, Prompt, Value, QLineEdit::Normal);
}

bool TQtDialogs::PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return Query(Caption, Prompt, Value, QLineEdit::Password);
}

int TQtDialogs::QueryFileOverwrite(const TQueryOverwriteParams& Params) {
  const TDialogTexts& Texts = DialogTexts();
  const QString Text = Q(Texts.ConfirmFileOverwrite) + "\n\n" + Q(Texts.ReplaceFile) + "\n" + Q(Params.ExistingName) +
                       "\n" + SizeDateLine(Params.ExistingSize, Params.ExistingDate) + "\n\n" + Q(Texts.WithFile) +
                       "\n" + Q(Params.NewName) + "\n" + SizeDateLine(Params.NewSize, Params.NewDate);
  return Ask(Text, {{Texts.Yes, qrYes}, {Texts.YesToAll, qrYesToAll}, {Texts.No, qrNo}, {Texts.Cancel, qrCancel}},
             qrClosed);
}

int TQtDialogs::QueryContinue(const TQueryContinueParams& Params) {
  const TDialogTexts& Texts = DialogTexts();
  const QString Text = Q(Params.ErrorText) + "\n\n" + Q(Texts.AFile) + ": " + Q(Params.EntryName) + "\n" +
                       SizeDateLine(Params.EntrySize, Params.EntryDate) + "\n\n" + Q(Texts.CanContinue);
  return Ask(Text, {{Texts.Yes, qrYes}, {Texts.YesToAll, qrYesToAll}, {Texts.No, qrCancel}}, qrClosed);
}

int TQtDialogs::MessageBox(const std::string& Text, int /*DialogType*/, TMsgDlgButtons Buttons) {
  const std::span<const int> Results = LayoutResults(ChooseButtonLayout(Buttons));
  std::vector<std::pair<std::string, int>> Labelled;
  for (const int Result : Results) Labelled.emplace_back(ButtonText(Result), Result);
  // Closing the box is its last button: Cancel, No, Ignore or OK.
  return Ask(Q(Text), Labelled, Results.back());
}

}  // namespace zindora::desktop
