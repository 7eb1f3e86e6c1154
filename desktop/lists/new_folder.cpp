#include "lists/new_folder.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

#include <QFile>
#include <QMessageBox>

#include <filesystem>
#include <optional>
#include <system_error>

namespace zindora::desktop {

namespace {

// Creates Folder with its missing parents. Nothing when it is a folder
// afterwards; otherwise what the warning adds: a line naming the folder and
// the cause (nothing for an empty name).
std::optional<QString> CreateFolder(const QString& Folder) {
  if (Folder.isEmpty()) return QString();
  const std::filesystem::path Path(QFile::encodeName(Folder).toStdString());
  std::error_code Error;
  std::filesystem::create_directories(Path, Error);
  std::error_code Ignored;
  if (!Error && !std::filesystem::is_directory(Path, Ignored)) Error = std::make_error_code(std::errc::not_a_directory);
  if (!Error) return std::nullopt;
  return QStringLiteral("\n%1: %2").arg(Folder, QString::fromLocal8Bit(Error.message()));
}

}  // namespace

QString NewFolderName(const QDir& Parent) {
  const QString Base = TextById(kNewFolderText);
  QString Name = Base;
  for (int Number = 2; Parent.exists(Name); ++Number) Name = QStringLiteral("%1 (%2)").arg(Base).arg(Number);
  return Parent.filePath(Name);
}

bool MakeFolder(QWidget& Owner, const QString& Folder) {
  const std::optional<QString> Failure = CreateFolder(Folder);
  if (!Failure) return true;
  QMessageBox::warning(&Owner, NoteCaption(), TextById(kFolderNotMadeText) + *Failure);
  return false;
}

}  // namespace zindora::desktop
