// TSFXConfig: the settings of the self-extracting programs the main window
// makes, edited in the tag of its SFX generator: what runs after extracting
// (the command line and its arguments, kept in the tag as
// "program|arguments"), the caption, the folder offered for extracting, the
// overwrite mode and what the user may choose, the language and which
// comments show. The caption and the OK button's text are the opener's.
//
// Text fields are cut to the tag's capacities on OK: the caption to 60
// characters, the command line with its arguments and the folder to 80 (and
// further, by whole characters, when the box's code page needs more bytes
// than the tag holds).
//
//   TSFXConfig Config(Session.SFXGenerator1.TagInfo(), Session.Archiver1.NameEncoding(), &Main);
//   if (Config.exec() == QDialog::Accepted) ...;  // the tag holds the choices
#pragma once

#include <QDialog>

#include <memory>

#include "engine/sfx_tag.h"
#include "support/name_encoding.h"

namespace Ui {
class TSFXConfig;
}

namespace zindora::desktop {

class THelpOnSFX;
class TSFXComments;

class TSFXConfig : public QDialog {
  Q_OBJECT

 public:
  // Tag and Encoding (the box's code page of the tag's texts) must outlive
  // the dialog.
  TSFXConfig(TSFXTagInfo& Tag, const TNameEncoding& Encoding, QWidget* Parent = nullptr);
  ~TSFXConfig() override;

  // The text of the button that makes the program.
  void SetOkText(const QString& Text);
  [[nodiscard]] TSFXComments& Comments() { return *FComments; }
  [[nodiscard]] THelpOnSFX& Help() { return *FHelp; }

 protected:
  bool event(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  // The controls from the tag.
  void LoadTag();
  void btnOkClick();
  void FillItemLists();

  std::unique_ptr<Ui::TSFXConfig> FUi;
  TSFXTagInfo& FTag;
  const TNameEncoding& FEncoding;
  TSFXComments* FComments;
  THelpOnSFX* FHelp;
};

}  // namespace zindora::desktop
