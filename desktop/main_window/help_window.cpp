/*
 * Builds the help dialog from its Designer form, which FUi owns.
 */
#include "main_window/help_window.h"

#include "ui_help_window.h"

namespace zindora::desktop {

TFrmHelp::TFrmHelp(QWidget* Parent) : QDialog(Parent), FUi(std::make_unique<Ui::TFrmHelp>()) { FUi->setupUi(this); }

TFrmHelp::~TFrmHelp() = default;

}  // namespace zindora::desktop
