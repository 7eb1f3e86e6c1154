// The copies of box files that were opened in other programs. A program may
// hand the file to an instance that already runs and end at once, so a copy
// stays, each in a folder of its own in the private temporary folder, until
// the box closes; then the copies that were changed can go back into the
// box, and all of them are removed.
//
//   TOpenedCopy& Copy = Copies.Keep({Folder, Folder + "/a.txt", "docs\\a.txt", false, Box});
//   if (Copies.HasChanged(Copy)) ...; Copies.Rebase(Copy);
//   Copies.RemoveAll();
#pragma once

#include <QDateTime>
#include <QString>

#include <list>
#include <optional>
#include <string>

namespace zindora::ops {

struct TOpenedCopy {
  // The copy's own folder, removed with it.
  QString Folder;
  QString Path;
  // The entry's stored name, and whether it is stored encrypted.
  std::string StoredName;
  bool Encrypted = false;
  // The archive the entry belongs to.
  std::string BoxFile;
  // The copy as it was written (or last put back).
  qint64 Size = 0;
  QDateTime Modified;
};

class TOpenedCopies {
 public:
  TOpenedCopies() = default;
  TOpenedCopies(const TOpenedCopies&) = delete;
  TOpenedCopies& operator=(const TOpenedCopies&) = delete;
  ~TOpenedCopies() { RemoveAll(); }

  // A new folder of its own for a copy, in the private temporary folder;
  // nothing when it cannot be made.
  [[nodiscard]] static std::optional<QString> MakeFolder();

  // Records Copy as it stands now on disk.
  TOpenedCopy& Keep(TOpenedCopy Copy);
  [[nodiscard]] static bool HasChanged(const TOpenedCopy& Copy);
  // Takes the copy as it stands now as unchanged.
  static void Rebase(TOpenedCopy& Copy);
  [[nodiscard]] std::list<TOpenedCopy>& Copies() { return FCopies; }
  // Removes every copy with its folder.
  void RemoveAll();
  // Removes Copy, one of the kept ones, with its folder.
  void Remove(const TOpenedCopy& Copy);
  // Removes one folder with everything in it (a copy that is not kept).
  static void RemoveFolder(const QString& Folder);

 private:
  // A list: references handed out stay valid while copies are added.
  std::list<TOpenedCopy> FCopies;
};

}  // namespace zindora::ops
