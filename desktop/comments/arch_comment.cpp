/*
 * Builds the read-only comment dialog from its form and, when there is a parent, takes the
 * parent's font; ShowComment sets the caption and text, hides the cancel button and then runs the
 * dialog modally.
 */
#include "comments/arch_comment.h"

#include "translation/text_ids.h"
#include "translation/text_lookup.h"
#include "ui_arch_comment.h"

namespace zindora::desktop {

TArchComment::TArchComment(QWidget* Parent) : QDialog(Parent), FUi(std::make_unique<Ui::TArchComment>()) {
  FUi->setupUi(this);
  if (Parent != nullptr) setFont(Parent->font());
}

TArchComment::~TArchComment() = default;

void TArchComment::ShowComment(const QString& Comment) {
  if (Comment.isEmpty()) return;
  setWindowTitle(TextById(kArchiveCommentText));
  FUi->Comment->setPlainText(Comment);
  FUi->btnCancel->hide();
  exec();
}

}  // namespace zindora::desktop
