// Typing into the main window's path combo as a user does.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "main_window/main_window.h"
#include "ui_main_window.h"

inline QString PathText(zindora::desktop::TMain& Main) { return Main.Controls().CBPath->currentText(); }

// Types Text into the path combo and presses Enter.
inline void TypePath(zindora::desktop::TMain& Main, const QString& Text) {
  Main.Controls().CBPath->setEditText(Text);
  QTest::keyClick(Main.Controls().CBPath->lineEdit(), Qt::Key_Return);
}
