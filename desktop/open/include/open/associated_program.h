// The desktop's default application for a file, found the way file managers
// find it: the file's MIME type (and the types it derives from) looked up in
// the mimeapps.list files and the applications' mimeinfo.cache, then the
// application's .desktop entry read for its command. The command is returned
// as a program and its arguments, with the file put in place of the entry's
// field codes, so the caller starts the process itself and can wait for it;
// no shell ever sees the file's name. An entry that cannot run here is
// passed over for the next application: its program or its TryExec program
// is not installed, or it wants a terminal (Terminal=true) and there is no
// x-terminal-emulator; one that gets the terminal is run in it.
//
//   if (const auto Program = FindAssociatedProgram("/tmp/x/notes.txt"))
//     QProcess::startDetached(Program->Program, Program->Arguments);
#pragma once

#include <QMimeType>
#include <QString>

#include <optional>

#include "open/program_launch.h"

namespace zindora::desktop {

[[nodiscard]] std::optional<TLaunch> FindAssociatedProgram(const QString& FileName);
// The same for a file of the MIME type Type (which need not exist yet).
[[nodiscard]] std::optional<TLaunch> FindProgramForType(const QMimeType& Type, const QString& FileName);

// An entry's Exec value split into a program and arguments, FileName in
// place of its field codes, also inside an argument (after the others when
// it has none); nothing
// when the value is empty or badly quoted. EntryName and EntryFile stand
// for %c and %k.
[[nodiscard]] std::optional<TLaunch> ExpandExecLine(const QString& Exec, const QString& FileName,
                                                    const QString& EntryName = {}, const QString& EntryFile = {});

}  // namespace zindora::desktop
