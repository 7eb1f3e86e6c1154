#include "open/opened_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>

#include "support/native_path.h"
#include "support/temp_files.h"

namespace zindora::desktop {

namespace {

std::string NativeFolder(const QString& Folder) { return QFile::encodeName(Folder).toStdString(); }

// Where changed copies are put aside, made private on first use.
QString PutAsideFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/opened-copies");
}

// A new folder of its own below Parent for a copy; nothing when it cannot be made.
std::optional<QString> MakeCopyFolder(const QString& Parent) {
  QByteArray Template = QFile::encodeName(Parent) + "/opened-XXXXXX";
  if (::mkdtemp(Template.data()) == nullptr) return std::nullopt;
  return QFile::decodeName(Template);
}

// "notes.txt", else "notes (2).txt", "notes (3).txt" ... in Folder.
QString FreeName(const QDir& Folder, const QString& Name) {
  const QFileInfo Parts(Name);
  const bool HasSuffix = !Parts.completeBaseName().isEmpty() && !Parts.suffix().isEmpty();
  const QString Base = HasSuffix ? Parts.completeBaseName() : Name;
  const QString Suffix = HasSuffix ? u'.' + Parts.suffix() : QString();
  QString Candidate = Folder.filePath(Name);
  for (int Number = 2; QFileInfo(Candidate).exists() || QFileInfo(Candidate).isSymLink(); ++Number)
    Candidate = Folder.filePath(QStringLiteral("%1 (%2)%3").arg(Base).arg(Number).arg(Suffix));
  return Candidate;
}

}  // namespace

std::optional<QString> TOpenedCopies::MakeFolder() {
  try {
    return MakeCopyFolder(QString::fromStdString(RemoveTrailingSlash(PrivateTempFolder())));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<TOpenedCopy> TOpenedCopies::LeftBehind() {
  std::vector<std::string> Folders = ChangedCopiesLeftBehind();
  const QDir Aside(PutAsideFolder());
  for (const QString& Name : Aside.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (const std::string Folder = NativeFolder(Aside.filePath(Name)) + "/"; HoldsChangedCopy(Folder))
      Folders.push_back(Folder);
    else
      RemoveFolder(Aside.filePath(Name));  // half put aside: the copy stayed where it was
  }
  std::vector<TOpenedCopy> Copies;
  for (const std::string& Folder : Folders) {
    std::optional<TOpenedCopyRecord> Record = ReadOpenedCopyRecord(Folder);
    if (!Record) continue;  // removed or replaced since it was found
    const QString Path = QFile::decodeName(QByteArray::fromStdString(Folder + Record->CopyName));
    Copies.push_back({QFile::decodeName(QByteArray::fromStdString(Folder)), Path, std::move(*Record)});
  }
  return Copies;
}

TOpenedCopy& TOpenedCopies::Keep(TOpenedCopy Copy) {
  Rebase(Copy);
  return FCopies.emplace_back(std::move(Copy));
}

bool TOpenedCopies::HasChanged(const TOpenedCopy& Copy) {
  return HasCopyChanged(NativeFolder(Copy.Folder), Copy.Record);
}

void TOpenedCopies::Rebase(TOpenedCopy& Copy) {
  // Without its record the copy is still known here; only a later start
  // could not tell that it changed.
  (void)TakeCopyAsUnchanged(NativeFolder(Copy.Folder), Copy.Record);
}

void TOpenedCopies::RemoveUnchanged() {
  FCopies.remove_if([](const TOpenedCopy& Copy) {
    if (HasChanged(Copy)) return false;
    RemoveFolder(Copy.Folder);
    return true;
  });
}

void TOpenedCopies::PutAsideChanged() {
  const QString Aside = PutAsideFolder();
  if (!QDir().mkpath(Aside)) return;
  QFile::setPermissions(Aside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (TOpenedCopy& Copy : FCopies) {
    if (!HasChanged(Copy)) continue;
    const std::optional<QString> Folder = MakeCopyFolder(Aside);
    if (!Folder) return;
    const QString Name = QFileInfo(Copy.Path).fileName();
    const QString Record = QString::fromLatin1(kOpenedCopyRecordName);
    // The record first: without its copy it holds no edits, and the
    // original stays whole until the copy has moved.
    if (QFile::copy(Copy.Folder + u'/' + Record, *Folder + u'/' + Record) &&
        QFile::rename(Copy.Path, *Folder + u'/' + Name)) {
      RemoveFolder(Copy.Folder);
      Copy.Folder = *Folder;
      Copy.Path = *Folder + u'/' + Name;
    }
  }
}

void TOpenedCopies::Remove(const TOpenedCopy& Copy) {
  RemoveFolder(Copy.Folder);
  FCopies.remove_if([&Copy](const TOpenedCopy& Kept) { return &Kept == &Copy; });
}

void TOpenedCopies::RemoveFolder(const QString& Folder) { QDir(Folder).removeRecursively(); }

std::optional<QString> TOpenedCopies::MoveToUser(const TOpenedCopy& Copy) {
  QString Home = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (Home.isEmpty() || !QDir().mkpath(Home)) Home = QDir::homePath();
  const QString Target = FreeName(QDir(Home), QFileInfo(Copy.Path).fileName());
  // Across file systems this copies and removes; a failed copy leaves the source.
  if (!QFile::rename(Copy.Path, Target)) return std::nullopt;
  RemoveFolder(Copy.Folder);
  return Target;
}

}  // namespace zindora::desktop
