#include "run_question.h"
#include "translation/size_text.h"
#include "translation/text_ids.h"
#include "translation/text_lookup.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

#include <algorithm>

namespace zindora::desktop {

namespace {

// A type that names a program: the executables and scripts of this system
// (they derive from application/x-executable) and Windows programs.
bool IsProgramType(const QMimeType& Type) {
  return Type.inherits(QStringLiteral("application/x-executable")) ||
         Type.inherits(QStringLiteral("application/x-ms-dos-executable"));
}

// True when the name alone gives a type (by its extension or whole name)
// and that is no program's: a document. A name that fits several types is
// a document when any of them is one.
bool HasDocumentName(const QString& FileName) {
  const QList<QMimeType> Types = QMimeDatabase().mimeTypesForFileName(QFileInfo(FileName).fileName());
  return std::any_of(Types.begin(), Types.end(), [](const QMimeType& Type) { return !IsProgramType(Type); });
}

}  // namespace

bool IsProgramHere(const QString& FileName) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly)) return false;
  const QByteArray Start = File.read(4);
  return Start == QByteArrayLiteral(
                      "\x7f"
                      "ELF") ||
         Start.startsWith("#!");
}

bool AsksToRun(const QString& FileName) { return IsProgramHere(FileName) && !HasDocumentName(FileName); }

TRunAnswer AskToRun(QWidget* Parent, const QString& Name) {
  QMessageBox Question(QMessageBox::Question, NoteCaption(), FillText(TextById(kRunQuestionText), {Name}),
                       QMessageBox::Yes | QMessageBox::Open | QMessageBox::Cancel, Parent);
  Question.button(QMessageBox::Yes)->setText(TextById(kRunText));
  Question.button(QMessageBox::Open)->setText(TextById(kOpenText));
  Question.button(QMessageBox::Cancel)->setText(TextById(kCancelText));
  // Enter and Escape never run it.
  Question.setDefaultButton(QMessageBox::Cancel);
  Question.setEscapeButton(QMessageBox::Cancel);
  switch (Question.exec()) {
    case QMessageBox::Yes:
      return TRunAnswer::Run;
    case QMessageBox::Open:
      return TRunAnswer::Open;
    default:
      return TRunAnswer::Cancel;
  }
}

}  // namespace zindora::desktop
