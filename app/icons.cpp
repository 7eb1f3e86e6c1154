/*
 * Uses the named icon when the desktop theme has it, otherwise the current style's standard
 * pixmap.
 */
#include "app/icons.h"

#include <QApplication>

namespace zindora::app {

QIcon ThemeIcon(const char* Name, QStyle::StandardPixmap Fallback) {
  const QString ThemeName = QString::fromLatin1(Name);
  if (QIcon::hasThemeIcon(ThemeName)) return QIcon::fromTheme(ThemeName);
  return QApplication::style()->standardIcon(Fallback);
}

}  // namespace zindora::app
