// What the tests of the box program's windows share: settings kept in a
// private folder (never the user's), numbered texts shown as "text N", and
// a fresh program folder for each test, where its box lives.
#pragma once

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "translation/text_lookup.h"
#include "windows/numbered_texts.h"

class TProgramFolderFixture {
 protected:
  // From initTestCase.
  void SetUpProgram() {
    QVERIFY(FConfig.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfig.path());
    zindora::desktop::SetTextSource(NumberedTextStandIn);
  }
  // From init: each test has its own program folder.
  void SetUpTest() {
    FExe = std::make_unique<QTemporaryDir>();
    QVERIFY(FExe->isValid());
  }

  // The program folder on another volume (a stick) instead: a new folder
  // below Parent, removed with the test.
  void UseProgramFolderIn(const QString& Parent) {
    FExe = std::make_unique<QTemporaryDir>(Parent + QStringLiteral("/program-XXXXXX"));
    QVERIFY(FExe->isValid());
  }

  [[nodiscard]] QString Exe() const { return FExe->path(); }
  [[nodiscard]] QString ExeFile(const QString& Name) const { return FExe->filePath(Name); }

 private:
  QTemporaryDir FConfig;
  std::unique_ptr<QTemporaryDir> FExe;
};
