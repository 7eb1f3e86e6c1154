// The pictures of the box view's items, numbered so that a file object can
// keep its picture's index: the desktop icon theme's icon for the MIME type
// of a name's extension (looked up by name only, once per extension), and the
// program's own pictures for folders, programs, read-me files and installers.
// Needs a QGuiApplication.
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <vector>

namespace zindora::desktop {

class TEntryPictures {
 public:
  TEntryPictures();

  // The picture of a stored entry name ("setup.exe", "docs\README.txt"), or
  // -1 when the desktop has none for its kind.
  [[nodiscard]] std::int32_t PictureFor(const QString& StoredName);
  [[nodiscard]] std::int32_t FolderPicture() const { return FFolder; }
  // The picture with this index; a null icon for -1.
  [[nodiscard]] QIcon Icon(std::int32_t Index) const;

 private:
  std::int32_t Append(const QIcon& Icon);
  std::int32_t PictureForExtension(const QString& UpperExtension);

  std::vector<QIcon> FIcons;
  QHash<QString, std::int32_t> FByExtension;
  std::int32_t FFolder;
  std::int32_t FProgram;
  std::int32_t FReadMe;
  std::int32_t FInstaller;
};

}  // namespace zindora::desktop
