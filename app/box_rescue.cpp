#include "app/box_rescue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

#include "engine/archive_repair.h"
#include "engine/archiver.h"
#include "app/text_lookup.h"
#include "app/size_text.h"

namespace zindora::app {

namespace {


// The engine's repair of Damaged into the new box Out, with a progress
// dialog that shows once the repair takes a while and can stop it.
TRepairReport RepairWithProgress(QWidget* Parent, const QString& Damaged, const QString& Out) {
  QProgressDialog Progress(TextById(3170), TextById(3), 0, 100, Parent);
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

bool OfferBoxRescue(QWidget* Parent, const QString& BoxName) {
  const QString Kept =
      DamagedBoxName(BoxName, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
  const QString Question =
      FillText(TextById(3171), {QFileInfo(Kept).fileName()});
  if (QMessageBox::question(Parent, NoteCaption(), Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) !=
      QMessageBox::Yes)
    return false;
  // Moved aside before the repair, so the new box takes the name; a failed
  // repair puts the damaged file back.
  if (!QFile::rename(BoxName, Kept)) {
    QMessageBox::warning(Parent, NoteCaption(), TextById(3172));
    return false;
  }
  TRepairReport Report;
  try {
    Report = RepairWithProgress(Parent, Kept, BoxName);
  } catch (const std::exception& Error) {
    QFile::rename(Kept, BoxName);
    QMessageBox::warning(Parent, NoteCaption(), FillText(TextById(3173), {QString::fromStdString(Error.what())}));
    return false;
  }
  const std::size_t Saved = Report.Count(TRepairOutcome::Kept) + Report.Count(TRepairOutcome::KeptUnverified);
  QMessageBox::information(Parent, NoteCaption(),
                           FillText(TextById(3174), {QString::number(Saved),
                                                     QString::number(Report.Count(TRepairOutcome::Lost)),
                                                     QFileInfo(Kept).fileName()}));
  return true;
}

}  // namespace zindora::app
