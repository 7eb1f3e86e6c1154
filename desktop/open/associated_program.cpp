#include "open/associated_program.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <functional>
#include <map>

namespace zindora::desktop {

namespace {

// Groups of a key file (mimeapps.list, mimeinfo.cache, .desktop): group
// name -> key -> value. Comments and blank lines are skipped.
using TKeyFile = std::map<QString, std::map<QString, QString>>;

TKeyFile ReadKeyFile(const QString& FileName) {
  TKeyFile Groups;
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly | QIODevice::Text)) return Groups;
  QTextStream Lines(&File);
  QString Group;
  while (!Lines.atEnd()) {
    const QString Line = Lines.readLine().trimmed();
    if (Line.isEmpty() || Line.startsWith(u'#')) continue;
    if (Line.startsWith(u'[') && Line.endsWith(u']')) {
      Group = Line.mid(1, Line.size() - 2);
      continue;
    }
    const qsizetype Equals = Line.indexOf(u'=');
    if (Equals > 0) Groups[Group].try_emplace(Line.left(Equals).trimmed(), Line.mid(Equals + 1).trimmed());
  }
  return Groups;
}

QString Value(const TKeyFile& Groups, const QString& Group, const QString& Key) {
  const auto Found = Groups.find(Group);
  if (Found == Groups.end()) return {};
  const auto Entry = Found->second.find(Key);
  return Entry == Found->second.end() ? QString() : Entry->second;
}

QStringList ListValue(const TKeyFile& Groups, const QString& Group, const QString& Key) {
  return Value(Groups, Group, Key).split(u';', Qt::SkipEmptyParts);
}

// The folders of the desktop's data: the user's first.
QStringList DataFolders() { return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation); }

QStringList ApplicationFolders() {
  QStringList Folders;
  for (const QString& Data : DataFolders()) Folders << Data + QStringLiteral("/applications");
  return Folders;
}

// The mimeapps.list files by precedence: the user's configuration, the
// system's configuration, then those beside the applications; in each
// folder the current desktop's own list comes before the common one.
QStringList MimeAppsLists() {
  QStringList Prefixes;
  for (const QString& Desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
    Prefixes << Desktop.toLower() + u'-';
  Prefixes << QString();
  QStringList Folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  Folders << ApplicationFolders();
  QStringList Lists;
  for (const QString& Folder : Folders)
    for (const QString& Prefix : Prefixes) Lists << Folder + u'/' + Prefix + QStringLiteral("mimeapps.list");
  return Lists;
}

// The .desktop file of an application id, where the desktop installs it;
// empty when none is there or the entry is hidden (deleted by the user).
QString DesktopEntryFile(const QString& Id) {
  for (const QString& Folder : ApplicationFolders()) {
    const QString Candidate = Folder + u'/' + Id;
    if (!QFileInfo(Candidate).isFile()) continue;
    const TKeyFile Entry = ReadKeyFile(Candidate);
    if (Value(Entry, QStringLiteral("Desktop Entry"), QStringLiteral("Hidden")) == u"true") return {};
    return Candidate;
  }
  return {};
}

// The application ids offered for a MIME type, by precedence: defaults,
// added associations, then what the installed applications declare; less
// the removed associations.
QStringList ApplicationsFor(const QString& MimeType, const std::vector<TKeyFile>& Lists,
                            const std::vector<TKeyFile>& Caches) {
  QStringList Removed;
  for (const TKeyFile& List : Lists) Removed << ListValue(List, QStringLiteral("Removed Associations"), MimeType);
  QStringList Offered;
  for (const QString& Group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")})
    for (const TKeyFile& List : Lists) Offered << ListValue(List, Group, MimeType);
  for (const TKeyFile& Cache : Caches) Offered << ListValue(Cache, QStringLiteral("MIME Cache"), MimeType);
  QStringList Kept;
  for (const QString& Id : Offered)
    if (!Removed.contains(Id) && !Kept.contains(Id)) Kept << Id;
  return Kept;
}

// Splits an Exec value by the desktop entry quoting rules: arguments part
// at spaces, a double-quoted argument may hold spaces and the escapes \",
// \`, \$ and \\. Nothing for an unterminated quote.
std::optional<QStringList> SplitExecLine(const QString& Exec) {
  QStringList Parts;
  QString Current;
  bool InQuotes = false;
  bool HasPart = false;
  for (qsizetype At = 0; At < Exec.size(); ++At) {
    const QChar Char = Exec[At];
    if (InQuotes) {
      if (Char == u'\\' && At + 1 < Exec.size()) {
        Current += Exec[++At];
      } else if (Char == u'"') {
        InQuotes = false;
      } else {
        Current += Char;
      }
    } else if (Char == u'"') {
      InQuotes = HasPart = true;
    } else if (Char == u' ' || Char == u'\t') {
      if (HasPart) Parts << Current;
      Current.clear();
      HasPart = false;
    } else {
      Current += Char;
      HasPart = true;
    }
  }
  if (InQuotes) return std::nullopt;
  if (HasPart) Parts << Current;
  return Parts;
}

// Text with each Lead-character pair replaced by what Replace answers for
// the character after Lead (a lone Lead at the end stays).
QString ReplaceCodes(const QString& Text, QChar Lead, const std::function<QString(QChar)>& Replace) {
  QString Replaced;
  for (qsizetype At = 0; At < Text.size(); ++At) {
    if (Text[At] != Lead || At + 1 == Text.size())
      Replaced += Text[At];
    else
      Replaced += Replace(Text[++At]);
  }
  return Replaced;
}

// The value escapes of key files (\s, \n, \t, \r, \\), undone before the
// Exec quoting is read; other escapes are the quoting's own.
QString UnescapeValue(const QString& Text) {
  return ReplaceCodes(Text, u'\\', [](QChar Next) -> QString {
    if (Next == u's') return QStringLiteral(" ");
    if (Next == u'n') return QStringLiteral("\n");
    if (Next == u't') return QStringLiteral("\t");
    if (Next == u'r') return QStringLiteral("\r");
    if (Next == u'\\') return QStringLiteral("\\");
    return QStringLiteral("\\") + Next;  // left for the Exec quoting rules
  });
}

// The command of an application's entry for FileName; nothing when the
// entry cannot run here, so that the next application is taken: its
// program or its TryExec program is not installed, or it runs in a
// terminal and the desktop has none.
std::optional<TLaunch> EntryLaunch(const TKeyFile& Entry, const QString& EntryFile, const QString& FileName) {
  const QString Group = QStringLiteral("Desktop Entry");
  const QString TryExec = Value(Entry, Group, QStringLiteral("TryExec"));
  if (!TryExec.isEmpty() && QStandardPaths::findExecutable(TryExec).isEmpty()) return std::nullopt;
  std::optional<TLaunch> Launch = ExpandExecLine(Value(Entry, Group, QStringLiteral("Exec")), FileName,
                                                 Value(Entry, Group, QStringLiteral("Name")), EntryFile);
  if (!Launch || QStandardPaths::findExecutable(Launch->Program).isEmpty()) return std::nullopt;
  if (Value(Entry, Group, QStringLiteral("Terminal")) != u"true") return Launch;
  // Without a terminal such a program (vim, mc) would run unseen and never
  // end. x-terminal-emulator is the desktop's terminal on Debian.
  Launch->Terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
  if (Launch->Terminal.isEmpty()) return std::nullopt;
  return Launch;
}

}  // namespace

std::optional<TLaunch> ExpandExecLine(const QString& Exec, const QString& FileName, const QString& EntryName,
                                      const QString& EntryFile) {
  const std::optional<QStringList> Parts = SplitExecLine(UnescapeValue(Exec));
  if (!Parts || Parts->isEmpty()) return std::nullopt;
  QStringList Arguments;
  bool FileGiven = false;
  for (const QString& Part : *Parts) {
    // These codes alone make no argument at all.
    if (Part == u"%i" || Part == u"%d" || Part == u"%D" || Part == u"%n" || Part == u"%N" || Part == u"%v" ||
        Part == u"%m")
      continue;
    // %f and %u give the file, as a path or a URL, also inside an argument
    // ("--file=%f" is one argument); %c and %k are the entry's name and
    // file, %% a percent sign; every other code stands for nothing.
    const QString Argument = ReplaceCodes(Part, u'%', [&](QChar Code) -> QString {
      if (Code == u'f' || Code == u'F' || Code == u'u' || Code == u'U') {
        FileGiven = true;
        return Code.toLower() == u'u' ? QUrl::fromLocalFile(FileName).toString() : FileName;
      }
      if (Code == u'%') return QStringLiteral("%");
      if (Code == u'c') return EntryName;
      if (Code == u'k') return EntryFile;
      return {};
    });
    Arguments << Argument;
  }
  if (!FileGiven) Arguments << FileName;
  TLaunch Launch{Arguments.takeFirst(), Arguments, {}};
  if (Launch.Program.isEmpty()) return std::nullopt;
  return Launch;
}

std::optional<TLaunch> FindAssociatedProgram(const QString& FileName) {
  return FindProgramForType(QMimeDatabase().mimeTypeForFile(FileName), FileName);
}

std::optional<TLaunch> FindProgramForType(const QMimeType& Type, const QString& FileName) {
  if (!Type.isValid()) return std::nullopt;
  std::vector<TKeyFile> Lists;
  for (const QString& List : MimeAppsLists()) Lists.push_back(ReadKeyFile(List));
  std::vector<TKeyFile> Caches;
  for (const QString& Folder : ApplicationFolders())
    Caches.push_back(ReadKeyFile(Folder + QStringLiteral("/mimeinfo.cache")));
  // A type's own applications first, then those of the types it derives
  // from (a C source opens in a text editor).
  QStringList Types{Type.name()};
  Types << Type.allAncestors();
  for (const QString& Name : Types) {
    for (const QString& Id : ApplicationsFor(Name, Lists, Caches)) {
      const QString EntryFile = DesktopEntryFile(Id);
      if (EntryFile.isEmpty()) continue;
      if (std::optional<TLaunch> Launch = EntryLaunch(ReadKeyFile(EntryFile), EntryFile, FileName)) return Launch;
    }
  }
  return std::nullopt;
}

}  // namespace zindora::desktop
