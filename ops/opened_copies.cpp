/*
 * Keeps the copies handed to other programs, each in its own folder, and compares a copy's size
 * and time with those recorded when it was kept or last rebased to tell whether it changed.
 */
#include "ops/opened_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include "support/temp_files.h"

namespace zindora::ops {

std::optional<QString> TOpenedCopies::MakeFolder() {
  try {
    // The template is appended exactly as given, so the folder name comes right after what
    // PrivateTempFolder returns; mkdtemp replaces the XXXXXX in place and creates the folder.
    QByteArray Template = QFile::encodeName(QString::fromStdString(PrivateTempFolder())) + "opened-XXXXXX";
    if (::mkdtemp(Template.data()) == nullptr) return std::nullopt;
    return QFile::decodeName(Template);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

TOpenedCopy& TOpenedCopies::Keep(TOpenedCopy Copy) {
  Rebase(Copy);
  return FCopies.emplace_back(std::move(Copy));
}

bool TOpenedCopies::HasChanged(const TOpenedCopy& Copy) {
  const QFileInfo Now(Copy.Path);
  // A copy that no longer exists counts as unchanged, so nothing is offered back for it.
  return Now.exists() && (Now.size() != Copy.Size || Now.lastModified() != Copy.Modified);
}

void TOpenedCopies::Rebase(TOpenedCopy& Copy) {
  const QFileInfo Now(Copy.Path);
  Copy.Size = Now.size();
  Copy.Modified = Now.lastModified();
}

void TOpenedCopies::RemoveAll() {
  for (const TOpenedCopy& Copy : FCopies) RemoveFolder(Copy.Folder);
  FCopies.clear();
}

void TOpenedCopies::Remove(const TOpenedCopy& Copy) {
  RemoveFolder(Copy.Folder);
  // Matched by address, so only that very element goes, even when other copies hold equal values.
  FCopies.remove_if([&Copy](const TOpenedCopy& Kept) { return &Kept == &Copy; });
}

void TOpenedCopies::RemoveFolder(const QString& Folder) { QDir(Folder).removeRecursively(); }

}  // namespace zindora::ops
