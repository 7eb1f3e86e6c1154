// Making folders for the dialogs that pick a place on the file system: the
// name a new folder gets, and creating a folder with its parents, telling the
// user which folder failed and why.
//
//   const QString Folder = NewFolderName(QDir(Shown));
//   if (MakeFolder(*this, Folder)) ShowFolder(Folder);
#pragma once

#include <QDir>
#include <QString>

class QWidget;

namespace zindora::desktop {

// The path of a new folder in Parent: "新建文件夹" ("New folder" in
// English), or "新建文件夹 (2)", (3)... when the name is taken, as file
// managers number them.
[[nodiscard]] QString NewFolderName(const QDir& Parent);

// Creates Folder with its missing parents; true when it is a folder
// afterwards. Otherwise a message box owned by Owner names the folder and the
// cause (an empty name is refused with the message alone).
bool MakeFolder(QWidget& Owner, const QString& Folder);

}  // namespace zindora::desktop
