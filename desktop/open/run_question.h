// Whether opening a copy of a box file may run it, and the question that
// lets the user decide. A box can come from anyone (Ctrl+O opens any
// archive) and sets any name, content and mode it likes, so a copy is
// never run without the user's word:
//
//   content not a program here (ELF, "#!")  -> opened with its type's application
//   name of a document type (image, text,   -> opened with its type's application,
//   office, PDF, ...), whatever the content    never run
//   a program's name (.sh, .py, .exe, ...)  -> asked: run / open / cancel
//   or a name without a known type
//
// The stored mode plays no part: an execute bit is the box maker's claim.
//
//   if (AsksToRun(Copy) && AskToRun(&Main, "setup.sh") == TRunAnswer::Run) ...
#pragma once

#include <QString>

class QWidget;

namespace zindora::desktop {

// True for a file this system runs itself: an ELF executable or a script
// that starts with "#!".
[[nodiscard]] bool IsProgramHere(const QString& FileName);

// True when FileName is a program here and its name is not a document's:
// opening it must ask first.
[[nodiscard]] bool AsksToRun(const QString& FileName);

enum class TRunAnswer { Run, Open, Cancel };

// Asks whether the program Name (as the box list shows it) runs, opens
// with the application of its type, or neither.
[[nodiscard]] TRunAnswer AskToRun(QWidget* Parent, const QString& Name);

}  // namespace zindora::desktop
