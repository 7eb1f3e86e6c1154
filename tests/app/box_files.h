// Boxes for the tests of the box program, written with the engine.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/archiver.h"

// Writes Tavelin.dat into Folder holding files under the given stored names.
inline void WriteBox(const QString& Folder, const std::vector<std::string>& StoredNames) {
  zindora::TArchiver Writer;
  Writer.SetFileName((Folder + QStringLiteral("/Tavelin.dat")).toStdString());
  std::map<std::string, std::string> StoredNameOf;
  Writer.OnAddFile = [&](zindora::TArchiverRoot&, zindora::TFileEntry& Entry, bool&) { Entry.Name = StoredNameOf.at(Entry.Name); };
  std::vector<std::string> Sources;
  for (std::size_t I = 0; I < StoredNames.size(); ++I) {
    const std::string Source = "f" + std::to_string(I);
    StoredNameOf[Source] = StoredNames[I];
    Sources.push_back((Folder + u'/').toStdString() + Source);
    std::ofstream(Sources.back()) << "content";
  }
  QVERIFY(Writer.AddFiles(Sources));
  for (const std::string& Source : Sources) QFile::remove(QString::fromStdString(Source));
}

// The stored names in the component's file list, sorted.
inline QStringList StoredNames(zindora::TArchiver& Archiver) {
  QStringList Names;
  for (std::int32_t Index = 0; Index < Archiver.FileCount(); ++Index)
    Names << QString::fromStdString(Archiver.NameEncoding().ToNative(Archiver.Files(Index).Entry.Name));
  Names.sort();
  return Names;
}
