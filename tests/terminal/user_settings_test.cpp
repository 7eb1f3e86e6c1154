// The user's settings file as the command-line tool and the self-extractor
// read it, beside QSettings, which the desktop reads it with: both sides
// must find the same key suffix, or a box encrypted on one side would not
// open on the other.
#include "terminal/user_settings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <optional>

#include "common/temp_folder.h"
#include "engine/key_convention.h"

namespace zindora::terminal {
namespace {

// Points both readers at a settings folder of its own for its lifetime.
class TSettingsFolder {
 public:
  TSettingsFolder() {
    const char* Previous = std::getenv("XDG_CONFIG_HOME");
    if (Previous != nullptr) FPrevious = Previous;
    ::setenv("XDG_CONFIG_HOME", FFolder.Path().c_str(), 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(FFolder.Path()));
  }
  ~TSettingsFolder() {
    if (FPrevious)
      ::setenv("XDG_CONFIG_HOME", FPrevious->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  TSettingsFolder(const TSettingsFolder&) = delete;
  TSettingsFolder& operator=(const TSettingsFolder&) = delete;

  [[nodiscard]] const testing::TTempFolder& Folder() const { return FFolder; }

 private:
  testing::TTempFolder FFolder;
  std::optional<std::string> FPrevious;
};

// The suffix the desktop program uses: its QSettings value, or the default.
std::string DesktopSuffix() {
  const QString Suffix = QSettings(QStringLiteral("Zindora"), QStringLiteral("Zindora")).value("KeySuffix").toString();
  return Suffix.isEmpty() ? kDefaultKeySuffix : Suffix.toStdString();
}

TEST(UserSettings, TheSuffixComesFromTheSharedSettingsFile) {
  const TSettingsFolder Settings;
  const testing::TTempFolder& Folder = Settings.Folder();
  EXPECT_EQ(SettingsFileName(), Folder / "Zindora/Zindora.conf");
  EXPECT_EQ(KeySuffixSetting(), "amber tide swell");  // no file: the default
  Folder.WriteFile("Zindora/Zindora.conf",
                   "[Main]\nKeySuffix=wrong section\n[General]\nViewStyle=1\nKeySuffix = \" sea salt \"\n");
  EXPECT_EQ(KeySuffixSetting(), " sea salt ");
}

// Suffixes the desktop wrote: QSettings quotes and escapes what it must,
// and the terminal reads back exactly what was written.
TEST(UserSettings, ASuffixWrittenByTheDesktopReadsBackAlike) {
  const std::vector<std::string> Suffixes = {
      "plain",   " sea salt ", "a, b", "semi;colon", "eq=sign",       "#hash",      "日本語 é", "back\\slash", "ends\\",
      "quo\"te", "tab\there",  "@at",  "@@twice",    "ctrl\001b\177", "\"quoted\"", "x\ny",     "[General]"};
  for (const std::string& Suffix : Suffixes) {
    SCOPED_TRACE(Suffix);
    const TSettingsFolder Settings;
    QSettings(QStringLiteral("Zindora"), QStringLiteral("Zindora"))
        .setValue("KeySuffix", QString::fromStdString(Suffix));
    EXPECT_EQ(KeySuffixSetting(), Suffix);
    EXPECT_EQ(DesktopSuffix(), Suffix);
  }
}

// Files edited by hand: where QSettings takes a line's text apart, the
// terminal takes it apart the same way.
TEST(UserSettings, AHandWrittenFileReadsAsTheDesktopReadsIt) {
  struct TCase {
    const char* What;
    std::string Content;
    std::string Suffix;
  };
  const std::vector<TCase> Cases = {
      {"blanks around an unquoted value", "[General]\nKeySuffix =  x y  \n", "x y"},
      {"Windows line ends", "[General]\r\nKeySuffix=crlf\r\n", "crlf"},
      {"a key before any section", "KeySuffix=top\n[Main]\nKeySuffix=main\n", "top"},
      {"the section's name in any case", "[general]\nKeySuffix=lower\n", "lower"},
      {"the last of two lines", "[General]\nKeySuffix=first\nKeySuffix=second\n", "second"},
      {"a commented line", "[General]\n#KeySuffix=hashed\n;KeySuffix=semi\n", kDefaultKeySuffix},
      {"an empty value", "[General]\nKeySuffix=\n", kDefaultKeySuffix},
      {"an empty quoted value", "[General]\nKeySuffix=\"\"\n", kDefaultKeySuffix},
      {"an unquoted comma makes a list", "[General]\nKeySuffix=a, b\n", kDefaultKeySuffix},
      {"an unquoted semicolon ends the value", "[General]\nKeySuffix=x;\"y\"\n", "x"},
      {"quoted and unquoted parts", "[General]\nKeySuffix=a  \"b c\"  d  \n", "a  b cd  "},
      {"hexadecimal and octal escapes", "[General]\nKeySuffix=\\x41\\x3042g\\101\\0z\n", std::string("AあgA\0z", 8)},
      {"an unknown escape", "[General]\nKeySuffix=a\\qb\n", "ab"},
      {"an escaped blank at the end", "[General]\nKeySuffix=a\\t\n", "a\t"},
      {"a byte array", "[General]\nKeySuffix=@ByteArray(bytes)\n", "bytes"},
      {"a size is no text", "[General]\nKeySuffix=@Size(1 2)\n", kDefaultKeySuffix},
      {"an at sign of the text", "[General]\nKeySuffix=@plain\n", "@plain"},
      {"the key's case differs", "[General]\nkeysuffix=lower\n", kDefaultKeySuffix},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const TSettingsFolder Settings;
    Settings.Folder().WriteFile("Zindora/Zindora.conf", Case.Content);
    EXPECT_EQ(KeySuffixSetting(), Case.Suffix);
    EXPECT_EQ(DesktopSuffix(), Case.Suffix);
  }
}

}  // namespace
}  // namespace zindora::terminal
