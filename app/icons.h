// The program's pictures: the desktop's icon theme where it has the icon
// (drawn sharp at any scale), the widget style's own picture where not.
#pragma once

#include <QIcon>
#include <QStyle>

namespace zindora::app {

[[nodiscard]] QIcon ThemeIcon(const char* Name, QStyle::StandardPixmap Fallback);
// The picture of the box itself: the box button, the floating window, the about box.
[[nodiscard]] inline QIcon BoxIcon() { return ThemeIcon("package-x-generic", QStyle::SP_DriveHDIcon); }

}  // namespace zindora::app
