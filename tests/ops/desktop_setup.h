// A desktop of the test's own: the desktop's data and configuration folders
// (XDG_*) point into a temporary folder that holds the system's MIME
// database, one application, "my editor", the default for plain text, and
// no other application at all. The editor appends " edited" to the file it
// is given, unless EDITOR_LEAVES=1.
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
    WriteScript(FEditor, "[ \"$EDITOR_LEAVES\" = 1 ] || printf ' edited' >> \"$1\"\n");
    WriteBytes(Share + QStringLiteral("/applications/editor.desktop"),
               "[Desktop Entry]\nType=Application\nName=Editor\nExec=\"" + FEditor.toUtf8() + "\" %f\n");
    WriteBytes(ConfigFolder() + QStringLiteral("/mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop;\n");
    FReady = true;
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
