// The box program as main() builds and starts it, for the tests that use it
// through its windows and commands: its box in the test's own program
// folder, its windows and commands built by desktop::TProgram, started in
// main()'s order. Stopping the program (from cleanup, or for a restart)
// takes it apart in the order the program defines.
//
//   void init() { SetUpTest(); }
//   void cleanup() { StopProgram(); }
//   ...
//   desktop::TMain& Main = StartWithBox({"photos\\old.txt"});
#pragma once

#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "engine/language.h"
#include "program/program.h"
#include "windows/box_files.h"
#include "windows/program_folder.h"

class TProgramFixture : protected TProgramFolderFixture {
 protected:
  // From initTestCase. Without a language the windows ask the numbered
  // stand-ins for their texts ("text 738"); with one, the program writes
  // that language's table over them at start, as main() does.
  void SetUpProgram(std::optional<zindora::TLanguage> Language = std::nullopt) {
    TProgramFolderFixture::SetUpProgram();
    FLanguage = Language;
  }

  // The program built on the box of the program folder, in its language,
  // with the box not yet opened: for a test that opens it itself (a damaged
  // or locked box, the component set up first as a setting would).
  zindora::desktop::TProgram& BuildProgram() {
    StopProgram();
    FProgram.emplace(Exe());
    if (FLanguage) FProgram->Translate(*FLanguage);
    return *FProgram;
  }

  // As main() starts it: built, the box opened, the floating window shown.
  zindora::desktop::TMain& StartProgram() {
    BuildProgram();
    [this] { QVERIFY(Main().OpenBox()); }();
    FProgram->Windows.Start();
    return Main();
  }

  // StartProgram on a box that holds Names (each holding "content").
  zindora::desktop::TMain& StartWithBox(const std::vector<std::string>& Names) {
    WriteBox(Exe(), Names);
    return StartProgram();
  }

  void StopProgram() { FProgram.reset(); }

  [[nodiscard]] zindora::desktop::TProgram& Program() { return *FProgram; }
  [[nodiscard]] zindora::desktop::TBoxSession& Session() { return FProgram->Session; }
  [[nodiscard]] zindora::desktop::TProgramWindows& Windows() { return FProgram->Windows; }
  [[nodiscard]] zindora::desktop::TMain& Main() { return FProgram->Windows.Main; }

 private:
  std::optional<zindora::TLanguage> FLanguage;
  std::optional<zindora::desktop::TProgram> FProgram;
};
