// A desktop of the test's own: the desktop's data and configuration folders
// (XDG_*) point into a temporary folder that holds the system's MIME
// database, one application, "my editor", the default for plain text and
// JPEG images, and no other application at all. The editor notes the file
// it is given in $EDITOR_LOG (when set), waits until the file
// $EDITOR_WAITS_FOR exists (when set), and appends " edited" to the file,
// unless EDITOR_LEAVES=1.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

inline void WriteBytes(const QString& Path, const QByteArray& Bytes) {
  QVERIFY(QDir().mkpath(QFileInfo(Path).path()));
  QFile File(Path);
  QVERIFY(File.open(QIODevice::WriteOnly));
  File.write(Bytes);
}

inline void WriteScript(const QString& Path, const QByteArray& Body) {
  WriteBytes(Path, "#!/bin/sh\n" + Body);
  QFile::setPermissions(Path, QFile::permissions(Path) | QFile::ExeOwner);
}

class TDesktopSetup {
 public:
  TDesktopSetup() {
    if (!FFolder.isValid() || !QFileInfo::exists(QStringLiteral("/usr/share/mime/mime.cache"))) return;
    const QString Share = FFolder.filePath(QStringLiteral("share"));
    QDir().mkpath(Share + QStringLiteral("/applications"));
    QFile::link(QStringLiteral("/usr/share/mime"), Share + QStringLiteral("/mime"));
    for (const char* Name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
      qputenv(Name, FFolder.filePath(QString::fromLatin1(Name)).toUtf8());
    qputenv("XDG_DATA_DIRS", Share.toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    FEditor = FFolder.filePath(QStringLiteral("bin/my editor"));
    WriteScript(FEditor,
                "[ -z \"$EDITOR_LOG\" ] || printf '%s\\n' \"$1\" >> \"$EDITOR_LOG\"\n"
                "[ -z \"$EDITOR_WAITS_FOR\" ] || while [ ! -e \"$EDITOR_WAITS_FOR\" ]; do sleep 0.02; done\n"
                "[ \"$EDITOR_LEAVES\" = 1 ] || printf ' edited' >> \"$1\"\n");
    AddApplication(QStringLiteral("editor.desktop"), "Exec=\"" + FEditor.toUtf8() + "\" %f\n");
    SetTextApplications("editor.desktop;");
    FReady = true;
  }

  // Installs the application Id (a .desktop file name) with the given
  // lines of its entry.
  void AddApplication(const QString& Id, const QByteArray& Lines) {
    WriteBytes(FFolder.filePath(QStringLiteral("share/applications/")) + Id,
               "[Desktop Entry]\nType=Application\nName=" + Id.toUtf8() + "\n" + Lines);
  }

  // The applications for plain text, in order (a list of Ids, each ended
  // by ";"); JPEG images open in the editor.
  void SetTextApplications(const QByteArray& Ids) {
    WriteBytes(ConfigFolder() + QStringLiteral("/mimeapps.list"),
               "[Default Applications]\ntext/plain=" + Ids + "\nimage/jpeg=editor.desktop;\n");
  }

  // False where the system has no MIME database.
  [[nodiscard]] bool Ready() const { return FReady; }
  [[nodiscard]] QString ConfigFolder() const { return FFolder.filePath(QStringLiteral("XDG_CONFIG_HOME")); }
  [[nodiscard]] const QString& Editor() const { return FEditor; }

 private:
  QTemporaryDir FFolder;
  QString FEditor;
  bool FReady = false;
};
