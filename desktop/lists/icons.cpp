#include "lists/icons.h"

#include <QApplication>
#include <QStandardPaths>

namespace zindora::desktop {

QIcon ThemeIcon(const char* Name, QStyle::StandardPixmap Fallback) {
  const QString ThemeName = QString::fromLatin1(Name);
  if (QIcon::hasThemeIcon(ThemeName)) return QIcon::fromTheme(ThemeName);
  return QApplication::style()->standardIcon(Fallback);
}

void UseCarriedIconThemeWhereNeeded(const QString& ProgramFolder) {
  // A plain text file's picture is in every theme that pictures file types.
  const QString Probe = QStringLiteral("text-x-generic");
  if (QIcon::hasThemeIcon(Probe)) return;
  // The portable folder's copy first, then the machine's (which a platform
  // without a desktop theme does not search).
  QStringList Paths{ProgramFolder + QStringLiteral("/icons")};
  Paths << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                     QStandardPaths::LocateDirectory)
        << QIcon::themeSearchPaths();
  Paths.removeDuplicates();
  QIcon::setThemeSearchPaths(Paths);
  QIcon::setThemeName(QString::fromLatin1(kCarriedIconTheme));
}

}  // namespace zindora::desktop
