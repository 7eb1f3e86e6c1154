// The copies of box files that were opened in other programs. A program may
// hand the file to an instance that already runs and end at once, so a copy
// stays, each in a folder of its own in the private temporary folder, until
// the box closes; then the copies that were changed can go back into the
// box, and the rest are removed. Each folder holds the copy's record
// (support/opened_copy_record.h), so a copy with edits outlives a process
// that was killed, and the next start can offer it back.
//
//   TOpenedCopy& Copy = Copies.Keep({Folder, Folder + "/a.txt", {"a.txt", Box, Entry}});
//   if (Copies.HasChanged(Copy)) ...; Copies.Rebase(Copy);
//   Copies.RemoveUnchanged();
#pragma once

#include <QString>

#include <list>
#include <optional>
#include <vector>

#include "support/opened_copy_record.h"

namespace zindora::desktop {

struct TOpenedCopy {
  // The copy's own folder, removed with it.
  QString Folder;
  QString Path;
  // The box and entry it came from, and the copy as written (or last put back).
  TOpenedCopyRecord Record;
};

class TOpenedCopies {
 public:
  TOpenedCopies() = default;
  TOpenedCopies(const TOpenedCopies&) = delete;
  TOpenedCopies& operator=(const TOpenedCopies&) = delete;
  ~TOpenedCopies() { RemoveUnchanged(); }

  // A new folder of its own for a copy, in the private temporary folder;
  // nothing when it cannot be made.
  [[nodiscard]] static std::optional<QString> MakeFolder();
  // The changed copies that processes which no longer run left behind, in
  // their private folders or put aside.
  [[nodiscard]] static std::vector<TOpenedCopy> LeftBehind();

  // Records Copy as it stands now on disk as unchanged.
  TOpenedCopy& Keep(TOpenedCopy Copy);
  [[nodiscard]] static bool HasChanged(const TOpenedCopy& Copy);
  // Takes the copy as it stands now as unchanged.
  static void Rebase(TOpenedCopy& Copy);
  [[nodiscard]] std::list<TOpenedCopy>& Copies() { return FCopies; }
  // Removes every copy, with its folder, that holds no edits: a changed one
  // is never removed unseen.
  void RemoveUnchanged();
  // Puts the changed copies, each with its record, aside in the program's
  // data folder: the private folder may be in memory that the end of the
  // session clears. The next start offers them back.
  void PutAsideChanged();
  // Removes Copy, one of the kept ones, with its folder.
  void Remove(const TOpenedCopy& Copy);
  // Removes one folder with everything in it (a copy that is not kept).
  static void RemoveFolder(const QString& Folder);

  // Moves the copy to the folder where it is kept for the user (the
  // desktop's documents folder, else the home folder), under a name not
  // taken there, and removes its folder; the new path, or nothing when it
  // could not be moved (the copy then stays where it is).
  [[nodiscard]] static std::optional<QString> MoveToUser(const TOpenedCopy& Copy);

 private:
  // A list: references handed out stay valid while copies are added.
  std::list<TOpenedCopy> FCopies;
};

}  // namespace zindora::desktop
