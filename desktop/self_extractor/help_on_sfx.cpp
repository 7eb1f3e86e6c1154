/*
 * A fixed-size help dialog on the self-extractor keywords, with the keyword labels shown in bold
 * blue. The line breaks of every label are fixed at construction and again after each refill
 * event. After a refill the dialog is also resized to fit the new texts.
 */
#include "self_extractor/help_on_sfx.h"

#include <QLabel>

#include "translation/item_lists.h"
#include "ui_help_on_sfx.h"

namespace zindora::desktop {

THelpOnSFX::THelpOnSFX(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FUi(std::make_unique<Ui::THelpOnSFX>()) {
  FUi->setupUi(this);
  for (QLabel* Keyword : {FUi->lKeyTD, FUi->lKeyWD, FUi->lKeySD, FUi->lKeyPF, FUi->lKeyAD})
    Keyword->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
  connect(FUi->btnOk, &QPushButton::clicked, this, &QDialog::accept);
  BreakLines();
}

THelpOnSFX::~THelpOnSFX() = default;

bool THelpOnSFX::event(QEvent* Event) {
  if (Event->type() == RefillItemListsEvent()) {
    BreakLines();
    // Translated texts may be longer or shorter than the old ones, so the dialog resizes to fit
    // them.
    adjustSize();
  }
  return QDialog::event(Event);
}

void THelpOnSFX::BreakLines() {
  // Every label in the dialog is converted, not only the keyword labels.
  for (QLabel* Label : findChildren<QLabel*>()) Label->setText(Label->text().replace(u'\r', u'\n'));
}

}  // namespace zindora::desktop
