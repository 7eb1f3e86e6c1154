/*
 * A fixed-size modal dialog that asks whether a file opens in its associated program or in the
 * built-in viewer. Choose fills the file name into the title and the program name into the first
 * choice, runs the dialog, then restores both templates. UsesAssociatedProgram afterwards reads
 * which radio button was left checked. A refill event reloads both choices from one translated
 * text.
 */
#include "open/view_chooser.h"

#include "translation/item_lists.h"
#include "translation/size_text.h"
#include "ui_view_chooser.h"

namespace zindora::desktop {

namespace {

// The two choices: the associated program (named by a "%s"), the built-in
// viewer.
constexpr int kChoicesText = 2003;

}  // namespace

TView::TView(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FUi(std::make_unique<Ui::TView>()) {
  FUi->setupUi(this);
  FillItemLists();
}

TView::~TView() = default;

bool TView::Choose(const QString& FileName, const QString& ProgramName) {
  const QString Caption = windowTitle();
  const QString Program = FUi->rbAssociated->text();
  setWindowTitle(FillText(Caption, {FileName}));
  FUi->rbAssociated->setText(FillText(Program, {ProgramName}));
  // The filled-in texts change the space the dialog needs, so its fixed size is taken again from
  // the size hint.
  setFixedSize(sizeHint());
  const bool Chosen = exec() == QDialog::Accepted;
  // The templates are restored so that the next call can fill them anew.
  setWindowTitle(Caption);
  FUi->rbAssociated->setText(Program);
  return Chosen;
}

bool TView::UsesAssociatedProgram() const { return FUi->rbAssociated->isChecked(); }

bool TView::event(QEvent* Event) {
  if (Event->type() == RefillItemListsEvent()) FillItemLists();
  return QDialog::event(Event);
}

void TView::FillItemLists() {
  // A translated text that does not split into exactly two items leaves both buttons as they were.
  if (const QStringList Choices = ItemsOfText(kChoicesText); Choices.size() == 2) {
    FUi->rbAssociated->setText(Choices.at(0));
    FUi->rbViewer->setText(Choices.at(1));
  }
}

}  // namespace zindora::desktop
