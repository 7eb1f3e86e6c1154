/*
 * A modal dialog that shows a file's text in a monospaced memo. ShowFile reads at most
 * kMaxShownBytes, decodes them with DecodeText, fills the file name into the title template and
 * runs the dialog. Afterwards it clears the memo and puts the template back. The font button lets
 * the user pick another font for the memo.
 */
#include "open/text_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDialog>

#include "open/text_encoding.h"
#include "translation/size_text.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"
#include "ui_text_viewer.h"

namespace zindora::desktop {

namespace {

// The file's text; what went wrong when it cannot be read.
QString ReadText(const QString& FileName) {
  QFile File(FileName);
  // An unreadable file raises no error for the caller: the file name and the reason become the
  // shown text.
  if (!File.open(QIODevice::ReadOnly)) return QStringLiteral("%1: %2").arg(FileName, File.errorString());
  QString Text = DecodeText(File.read(TTextViewer::kMaxShownBytes));
  // Bytes left unread mean the file is longer than the limit, so a note naming that limit is
  // appended.
  if (!File.atEnd()) Text += FillText(TextById(kViewerCutText), {GroupedNumber(TTextViewer::kMaxShownBytes)});
  return Text;
}

}  // namespace

TTextViewer::TTextViewer(QWidget* Parent) : QDialog(Parent), FUi(std::make_unique<Ui::TTextViewer>()) {
  FUi->setupUi(this);
  QFont Fixed(QStringLiteral("Courier New"));
  Fixed.setStyleHint(QFont::Monospace);
  Fixed.setPixelSize(12);
  FUi->Memo1->setFont(Fixed);
  connect(FUi->btnFont, &QPushButton::clicked, this, &TTextViewer::btnFontClick);
}

TTextViewer::~TTextViewer() = default;

void TTextViewer::ShowFile(const QString& FileName) {
  // The title holds a placeholder. The unfilled template is kept so that the next call can fill it
  // again.
  const QString Template = windowTitle();
  setWindowTitle(FillText(Template, {QFileInfo(FileName).fileName()}));
  FUi->Memo1->setPlainText(ReadText(FileName));
  exec();
  // The text may be large: it is not kept while the viewer is hidden.
  FUi->Memo1->clear();
  setWindowTitle(Template);
}

void TTextViewer::btnFontClick() {
  bool Chosen = false;
  const QFont Font = QFontDialog::getFont(&Chosen, FUi->Memo1->font(), this);
  // A cancelled font dialog leaves the memo's font as it was.
  if (Chosen) FUi->Memo1->setFont(Font);
}

}  // namespace zindora::desktop
