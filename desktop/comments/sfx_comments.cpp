/*
 * Edits the two texts of a self-extracting program. showEvent copies the kept texts into the
 * memos. OK copies the memos back and accepts. Cancel only rejects, so the kept texts stay as they
 * were.
 */
#include "comments/sfx_comments.h"

#include "ui_sfx_comments.h"

namespace zindora::desktop {

TSFXComments::TSFXComments(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FUi(std::make_unique<Ui::TSFXComments>()) {
  FUi->setupUi(this);
  connect(FUi->btnOk, &QPushButton::clicked, this, &TSFXComments::btnOkClick);
  connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->Button1, &QPushButton::clicked, this, &TSFXComments::Button1Click);
  // expandedTo takes the larger value of each side: a 400x300 hint and a 380x320 size give
  // 400x320, so no part of the form is cut off.
  setFixedSize(sizeHint().expandedTo(size()));
}

TSFXComments::~TSFXComments() = default;

// Refilling on every show drops the edits of a cancelled run, so a reopened dialog shows what OK
// last kept.
void TSFXComments::showEvent(QShowEvent* Event) {
  FUi->mmBefore->setPlainText(FBefore);
  FUi->mmAfter->setPlainText(FAfter);
  QDialog::showEvent(Event);
}

void TSFXComments::btnOkClick() {
  FBefore = FUi->mmBefore->toPlainText();
  FAfter = FUi->mmAfter->toPlainText();
  accept();
}

void TSFXComments::Button1Click() {
  FUi->mmBefore->clear();
  FUi->mmAfter->clear();
}

}  // namespace zindora::desktop
