// Rescuing a damaged box. A box file that nothing but its own contents keeps
// from opening (no other program holds it, its drive takes writes) can have
// its intact files saved into a new box by the engine's repair; the damaged
// file stays beside the new box, under a name of its own.
#pragma once

#include <QString>

class QWidget;

namespace zindora::desktop {

// Whether BoxName is a file this program may read and replace: it exists,
// no other program holds its lock and its folder takes new files.
[[nodiscard]] bool IsReplaceableBox(const QString& BoxName);

// "<BoxName>.damaged-yyyyMMdd-hhmmss" for the time Stamp, with "-2", "-3" ...
// added while a file of that name exists.
[[nodiscard]] QString DamagedBoxName(const QString& BoxName, const QString& Stamp);

// Asks whether the damaged box BoxName should be rescued; on Yes keeps the
// file as DamagedBoxName and repairs it into a new box under BoxName,
// showing the progress of a long repair and what was saved. True when the
// new box is in place; otherwise BoxName is as it was.
bool OfferBoxRescue(QWidget* Parent, const QString& BoxName);

// A rescue of BoxName that a kill or a crash cut off (its damaged file
// moved aside, the new box unfinished) is told about and, on Yes, done
// again; on No the damaged file takes the box's name back. Nothing happens
// when no rescue was cut off. Called before the box is opened, so that an
// unfinished rescue never shows as a new, empty box.
void ResumeInterruptedRescue(QWidget* Parent, const QString& BoxName);

}  // namespace zindora::desktop
