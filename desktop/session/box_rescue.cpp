#include "session/box_rescue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>

#include "engine/archive_repair.h"
#include "engine/archiver.h"
#include "translation/size_text.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

namespace {

// The engine's repair of Damaged into the new box Out, with a progress
// dialog that shows once the repair takes a while and can stop it.
TRepairReport RepairWithProgress(QWidget* Parent, const QString& Damaged, const QString& Out) {
  QProgressDialog Progress(TextById(kRescueProgressText), TextById(kCancelText), 0, 100, Parent);
  Progress.setWindowTitle(NoteCaption());
  Progress.setWindowModality(Qt::ApplicationModal);
  Progress.setMinimumDuration(1000);
  TArchiver Settings;
  Settings.SetLanguage(lgChinese);
  Settings.OnFileProgress = [&Progress](TArchiverRoot& Sender, std::int32_t Percent) {
    Progress.setValue(Percent);  // a modal dialog turns the event loop here
    if (Progress.wasCanceled()) Sender.RequestAbort();
  };
  // No key is asked for: encrypted files go into the new box as stored.
  Settings.OnRequestCryptKey = [](TArchiverRoot&, std::string& Key) { Key.clear(); };
  TArchiveRepair Repair(Settings);
  return Repair.Repair(QFile::encodeName(Damaged).toStdString(), QFile::encodeName(Out).toStdString());
}

}  // namespace

bool IsReplaceableBox(const QString& BoxName) {
  const QFileInfo Box(BoxName);
  if (!Box.isFile() || Box.isSymLink()) return false;
  // A write-protected drive refuses the new box before anything is moved.
  if (::access(QFile::encodeName(Box.absolutePath()).constData(), W_OK) != 0) return false;
  const int Handle = ::open(QFile::encodeName(BoxName).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Handle < 0) return false;
  // The engine locks every archive it opens: a lock we cannot take is
  // another program's, working in a box that is most likely sound.
  const bool Free = ::flock(Handle, LOCK_EX | LOCK_NB) == 0;
  ::close(Handle);
  return Free;
}

QString DamagedBoxName(const QString& BoxName, const QString& Stamp) {
  const QString Stem = BoxName + QStringLiteral(".damaged-") + Stamp;
  QString Name = Stem;
  for (int Number = 2; QFileInfo::exists(Name) || QFileInfo(Name).isSymLink(); ++Number)
    Name = Stem + QStringLiteral("-%1").arg(Number);
  return Name;
}

namespace {

// While a rescue runs, "<box>.rescue" names the damaged file moved aside:
// a rescue cut off by a kill or a crash is found by it at the next start.
QString JournalName(const QString& BoxName) { return BoxName + QStringLiteral(".rescue"); }

bool WriteJournal(const QString& BoxName, const QString& Kept) {
  QSaveFile Journal(JournalName(BoxName));
  return Journal.open(QIODevice::WriteOnly) && Journal.write(QFileInfo(Kept).fileName().toUtf8()) >= 0 &&
         Journal.commit();
}

// The damaged file the journal names, when it is one of this box's and is there.
QString JournaledDamagedBox(const QString& BoxName) {
  QFile Journal(JournalName(BoxName));
  if (!Journal.open(QIODevice::ReadOnly)) return {};
  const QString Name = QString::fromUtf8(Journal.read(4096)).trimmed();
  const QFileInfo Box(BoxName);
  if (!Name.startsWith(Box.fileName() + QStringLiteral(".damaged-")) || Name.contains(u'/')) return {};
  const QFileInfo Kept(Box.dir(), Name);
  return Kept.isFile() && !Kept.isSymLink() ? Kept.filePath() : QString();
}

// Repairs Kept, the damaged box moved aside, into a new box BoxName. On
// failure Kept takes the box's name again. The journal goes either way.
bool RescueInto(QWidget* Parent, const QString& Kept, const QString& BoxName) {
  TRepairReport Report;
  try {
    Report = RepairWithProgress(Parent, Kept, BoxName);
  } catch (const std::exception& Error) {
    QFile::rename(Kept, BoxName);
    QFile::remove(JournalName(BoxName));
    QMessageBox::warning(Parent, NoteCaption(),
                         FillText(TextById(kRescueFailedText), {QString::fromStdString(Error.what())}));
    return false;
  }
  QFile::remove(JournalName(BoxName));
  const std::size_t Saved = Report.Count(TRepairOutcome::Kept) + Report.Count(TRepairOutcome::KeptUnverified);
  QMessageBox::information(
      Parent, NoteCaption(),
      FillText(TextById(kRescueDoneText), {QString::number(Saved), QString::number(Report.Count(TRepairOutcome::Lost)),
                                           QFileInfo(Kept).fileName()}));
  return true;
}

}  // namespace

bool OfferBoxRescue(QWidget* Parent, const QString& BoxName) {
  const QString Kept =
      DamagedBoxName(BoxName, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
  const QString Question = FillText(TextById(kRescueQuestionText), {QFileInfo(Kept).fileName()});
  if (QMessageBox::question(Parent, NoteCaption(), Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
      QMessageBox::Yes)
    return false;
  // Moved aside before the repair, so the new box takes the name; a failed
  // repair puts the damaged file back.
  if (!WriteJournal(BoxName, Kept) || !QFile::rename(BoxName, Kept)) {
    QFile::remove(JournalName(BoxName));
    QMessageBox::warning(Parent, NoteCaption(), TextById(kRescueNotRenamedText));
    return false;
  }
  return RescueInto(Parent, Kept, BoxName);
}

void ResumeInterruptedRescue(QWidget* Parent, const QString& BoxName) {
  if (!QFileInfo::exists(JournalName(BoxName))) return;
  RemoveStaleRepairOutputs(QFile::encodeName(BoxName).toStdString());
  const QString Kept = JournaledDamagedBox(BoxName);
  // The new box took its name before the cut, or the damaged file is gone:
  // nothing is left to resume.
  if (Kept.isEmpty() || QFileInfo::exists(BoxName) || QFileInfo(BoxName).isSymLink()) {
    QFile::remove(JournalName(BoxName));
    return;
  }
  const QString Question = FillText(TextById(kRescueInterruptedText), {QFileInfo(Kept).fileName()});
  if (QMessageBox::question(Parent, NoteCaption(), Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
      QMessageBox::Yes) {
    (void)RescueInto(Parent, Kept, BoxName);
    return;
  }
  QFile::rename(Kept, BoxName);
  QFile::remove(JournalName(BoxName));
}

}  // namespace zindora::desktop
