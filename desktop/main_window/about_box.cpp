/*
 * Shows the program's picture and version, and makes the two address labels act as links. The
 * dialog filters the labels' events itself: they are underlined while the pointer is over them,
 * and a left-button release opens the URL that LinkOf makes of the label.
 */
#include "main_window/about_box.h"
#include "lists/icons.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>

#include "engine/version.h"
#include "ui_about_box.h"

namespace zindora::desktop {

namespace {

void SetUnderlined(QLabel* Label, bool Underlined) {
  QFont Font = Label->font();
  Font.setUnderline(Underlined);
  Label->setFont(Font);
}

}  // namespace

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent), FUi(std::make_unique<Ui::TAboutBox>()) {
  FUi->setupUi(this);
  // Takes the parent's font, so the box matches the window that opens it.
  if (Parent != nullptr) setFont(Parent->font());
  FUi->ProgramIcon->setPixmap(BoxIcon().pixmap(48, 48));
  FUi->Version->setText(QStringLiteral("Version %1").arg(QString::fromUtf8(ZindoraVersion())));
  for (QLabel* Link : {FUi->EmailLabel, FUi->WebLabel}) Link->installEventFilter(this);
}

TAboutBox::~TAboutBox() = default;

QUrl TAboutBox::LinkOf(const QLabel* Label) const {
  // The label holds a bare address; "mailto:" makes it a URL the desktop opens in its mail
  // program.
  if (Label == FUi->EmailLabel) return QUrl(QStringLiteral("mailto:") + Label->text());
  if (Label == FUi->WebLabel) return QUrl(Label->text());
  return {};
}

bool TAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
  auto* Label = qobject_cast<QLabel*>(Watched);
  if (Label == nullptr) return QDialog::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::Enter:
      SetUnderlined(Label, true);
      break;
    case QEvent::Leave:
      SetUnderlined(Label, false);
      break;
    case QEvent::MouseButtonRelease:
      // Only a left-button release opens the link and is consumed; other buttons pass on to the
      // dialog.
      if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        QDesktopServices::openUrl(LinkOf(Label));
        return true;
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace zindora::desktop
