// Typing into the main window's path combo as a user does.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "main_window/main_window.h"
#include "windows/form_control.h"

inline QString PathText(zindora::desktop::TMain& Main) { return Control<QComboBox>(Main, "CBPath")->currentText(); }

// Types Text into the path combo and presses Enter.
inline void TypePath(zindora::desktop::TMain& Main, const QString& Text) {
  Control<QComboBox>(Main, "CBPath")->setEditText(Text);
  QTest::keyClick(Control<QComboBox>(Main, "CBPath")->lineEdit(), Qt::Key_Return);
}
