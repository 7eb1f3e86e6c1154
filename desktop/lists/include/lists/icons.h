// The program's pictures: the desktop's icon theme where it has the icon
// (drawn sharp at any scale), the widget style's own picture where not.
#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

namespace zindora::desktop {

[[nodiscard]] QIcon ThemeIcon(const char* Name, QStyle::StandardPixmap Fallback);

// The icon theme the program carries (the portable folder's icons/, or the
// machine's own copy), used where the desktop's theme has no pictures of
// file types: under a plain window manager Qt finds none at all, and every
// file would show the same blank page. Call before the first window.
inline constexpr char kCarriedIconTheme[] = "Adwaita";
void UseCarriedIconThemeWhereNeeded(const QString& ProgramFolder);
// The picture of the box itself: the box button, the floating window, the about box.
[[nodiscard]] inline QIcon BoxIcon() { return ThemeIcon("package-x-generic", QStyle::SP_DriveHDIcon); }

}  // namespace zindora::desktop
