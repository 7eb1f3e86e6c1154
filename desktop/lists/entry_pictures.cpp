/*
 * Keeps one growing list of icons and hands out indexes into it, starting with four fixed pictures
 * for folders, programs, read-me files and installers. PictureFor chooses a picture from the last
 * component of an entry's stored name. For other names, PictureForExtension caches one index per
 * upper-cased extension, so each extension is looked up in the MIME database once. Icon turns an
 * index back into an icon, giving a null icon for any index out of range, including -1.
 */
#include "lists/entry_pictures.h"

#include <QFileIconProvider>
#include <QMimeDatabase>

#include "support/stored_path.h"

namespace zindora::desktop {

namespace {

QIcon ThemeIcon(const char* Name, QFileIconProvider::IconType Fallback) {
  // The theme icon wins; the provider's generic icon of the given type stands in where the theme
  // lacks it.
  return QIcon::fromTheme(QString::fromLatin1(Name), QFileIconProvider().icon(Fallback));
}

}  // namespace

TEntryPictures::TEntryPictures()
    : FFolder(Append(ThemeIcon("folder", QFileIconProvider::Folder))),
      FProgram(Append(ThemeIcon("application-x-executable", QFileIconProvider::File))),
      FReadMe(Append(ThemeIcon("text-x-readme", QFileIconProvider::File))),
      FInstaller(Append(ThemeIcon("system-software-install", QFileIconProvider::File))) {}

std::int32_t TEntryPictures::Append(const QIcon& Icon) {
  FIcons.push_back(Icon);
  // The index is the new icon's position, which stays valid because icons are only ever appended.
  return static_cast<std::int32_t>(FIcons.size() - 1);
}

QIcon TEntryPictures::Icon(std::int32_t Index) const {
  return Index >= 0 && static_cast<std::size_t>(Index) < FIcons.size() ? FIcons[static_cast<std::size_t>(Index)]
                                                                       : QIcon();
}

std::int32_t TEntryPictures::PictureFor(const QString& StoredName) {
  // lastIndexOf gives -1 when the name holds no separator, so NameStart becomes 0 and the whole
  // name is used.
  const qsizetype NameStart = StoredName.lastIndexOf(QChar(kStoredSeparator)) + 1;
  const QStringView Name = QStringView(StoredName).mid(NameStart);
  const qsizetype Dot = Name.lastIndexOf(u'.');
  // The extension keeps its dot and is upper-cased, so "Notes.txt" gives ".TXT"; a name without a
  // dot gives an empty extension.
  const QString Extension = Dot < 0 ? QString() : Name.mid(Dot).toString().toUpper();
  if (Extension == u".EXE") {
    // Only a name at the top of the box, where NameStart is 0, counts as an installer: "SETUP.EXE"
    // gets the installer picture, while the same name inside a folder gets the program picture.
    const bool Installer = NameStart == 0 && (Name.compare(u"INSTALL.EXE", Qt::CaseInsensitive) == 0 ||
                                              Name.compare(u"SETUP.EXE", Qt::CaseInsensitive) == 0);
    return Installer ? FInstaller : FProgram;
  }
  // This test comes after the .EXE case, so "README.EXE" still gets the program picture.
  if (Name.startsWith(u"README", Qt::CaseInsensitive)) return FReadMe;
  return PictureForExtension(Extension);
}

std::int32_t TEntryPictures::PictureForExtension(const QString& UpperExtension) {
  if (const auto Cached = FByExtension.constFind(UpperExtension); Cached != FByExtension.cend()) return *Cached;
  // The name alone decides: nothing is written to disk to ask about it.
  const QMimeType Type =
      QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + UpperExtension.toLower(), QMimeDatabase::MatchExtension);
  QIcon Icon = QIcon::fromTheme(Type.iconName(), QIcon::fromTheme(Type.genericIconName()));
  if (Icon.isNull()) Icon = QFileIconProvider().icon(QFileIconProvider::File);
  // When no icon can be had, -1 is cached, so the lookup is not repeated and Icon(-1) returns a
  // null icon.
  const std::int32_t Index = Icon.isNull() ? -1 : Append(Icon);
  FByExtension.insert(UpperExtension, Index);
  return Index;
}

}  // namespace zindora::desktop
