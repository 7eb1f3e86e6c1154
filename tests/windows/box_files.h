// Boxes for the tests of the box program, written with the engine.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/archiver.h"

using TBoxFiles = std::vector<std::pair<std::string, std::string>>;  // stored name, content

// Writes Tavelin.dat into Folder holding files of the given contents under
// the given stored names.
inline void WriteBoxOfContents(const QString& Folder, const TBoxFiles& Files) {
  zindora::TArchiver Writer;
  Writer.SetFileName((Folder + QStringLiteral("/Tavelin.dat")).toStdString());
  std::map<std::string, std::string> StoredNameOf;
  Writer.OnAddFile = [&](zindora::TArchiverRoot&, zindora::TFileEntry& Entry, bool&) {
    Entry.Name = StoredNameOf.at(Entry.Name);
  };
  std::vector<std::string> Sources;
  for (const auto& [StoredName, Content] : Files) {
    const std::string Source = "f" + std::to_string(Sources.size());
    StoredNameOf[Source] = StoredName;
    Sources.push_back((Folder + u'/').toStdString() + Source);
    std::ofstream(Sources.back(), std::ios::binary) << Content;
  }
  QVERIFY(Writer.AddFiles(Sources));
  for (const std::string& Source : Sources) QFile::remove(QString::fromStdString(Source));
}

// Writes Tavelin.dat into Folder holding files under the given stored names.
inline void WriteBox(const QString& Folder, const std::vector<std::string>& StoredNames) {
  TBoxFiles Files;
  for (const std::string& Name : StoredNames) Files.emplace_back(Name, "content");
  WriteBoxOfContents(Folder, Files);
}

// The stored names in the component's file list, sorted.
inline QStringList StoredNames(zindora::TArchiver& Archiver) {
  QStringList Names;
  for (std::int32_t Index = 0; Index < Archiver.FileCount(); ++Index)
    Names << QString::fromStdString(Archiver.NameEncoding().ToNative(Archiver.Files(Index).Entry.Name));
  Names.sort();
  return Names;
}

// Writes the segmented archive File of three segments: first.txt in the
// first, big.bin (incompressible) across all three, last.txt in the third.
inline void WriteSegmentedArchive(const QString& File) {
  zindora::TArchiver Writer;
  Writer.SetBlockSize(65536);
  Writer.SetMaxSegmentSize(400000);
  Writer.SetErrorAction(zindora::eaAbort);
  Writer.SetFileName(File.toStdString());
  QByteArray Noise(900000, '\0');
  quint32 Seed = 7;
  for (char& Byte : Noise) Byte = static_cast<char>((Seed = Seed * 1103515245U + 12345U) >> 24);
  const QString Folder = QFileInfo(File).absolutePath() + QStringLiteral("/in/");
  QDir().mkpath(Folder);
  for (const auto& [Name, Content] :
       {std::pair(QStringLiteral("first.txt"), QByteArray("first")), std::pair(QStringLiteral("big.bin"), Noise),
        std::pair(QStringLiteral("last.txt"), QByteArray("last"))}) {
    QFile Source(Folder + Name);
    QVERIFY(Source.open(QIODevice::WriteOnly));
    Source.write(Content);
    Source.close();
    QVERIFY(Writer.AddFiles({Source.fileName().toStdString()}));
  }
  Writer.Close();
  QDir(Folder).removeRecursively();
}
