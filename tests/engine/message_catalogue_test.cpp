/*
 * Tests the message catalogue in every language it has a table for, how it pushes texts into the
 * shared DialogTexts(), how the system language is read from the locale, and the placeholder
 * formatter. ForEachText walks every text field through the member-pointer tables of the root,
 * extractor and archiver levels, always in that order, so tests can blank, collect or compare all
 * texts by position. TLocaleEnvironment sets LC_ALL, LC_MESSAGES and LANG for one scope and puts
 * the old values back when it ends. The fixture uses it so that catalogue tests run under LANG=C
 * unless they nest another environment. DialogTexts() is shared state that construction,
 * SetLanguage and Assign all update, so each test reads it straight after the step it checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/language.h"
#include "engine/message_catalogue.h"
#include "engine/text_format.h"
#include "message_fields.h"
#include "support/dialogs.h"

namespace zindora {
namespace {

using TTextVisitor = std::function<void(const char* Name, std::string& Text)>;

// The visiting order is fixed: root, then extractor, then archiver fields.
// TranslationsKeepTheEnglishPlaceholders pairs fields by this position.
void ForEachText(TArchMessages& Catalogue, const TTextVisitor& Visit) {
  for (const auto& Field : detail::kRootFields) Visit(Field.Name, Catalogue.*Field.Text);
  for (const auto& Field : detail::kExtractorFields) Visit(Field.Name, Catalogue.*Field.Text);
  for (const auto& Field : detail::kArchiverFields) Visit(Field.Name, Catalogue.*Field.Text);
}

// Collects %s, %d and %.0n in order of appearance; "Ersetze %s (%.0n)" gives {"%s", "%.0n"}. Other
// specifiers such as %x are not matched.
std::vector<std::string> Placeholders(const std::string& Text) {
  static const std::regex kPlaceholder(R"(%(s|d|\.0n))");
  std::vector<std::string> Found;
  for (auto It = std::sregex_iterator(Text.begin(), Text.end(), kPlaceholder); It != std::sregex_iterator(); ++It) {
    Found.push_back(It->str());
  }
  return Found;
}

// lgAutomatic is left out because it resolves to one of these tables through the locale.
constexpr TLanguage kTableLanguages[] = {lgEnglish, lgFrench,  lgChinese, lgPortuguese, lgGerman, lgItalian,
                                         lgRussian, lgSpanish, lgDanish,  lgDutch,      lgCzech};

// Sets the locale variables for one test and puts back what was there.
class TLocaleEnvironment {
 public:
  // Each Set records the old value before overwriting it, so the destructor can undo all three
  // changes.
  TLocaleEnvironment(const char* LcAll, const char* LcMessages, const char* Lang) {
    Set("LC_ALL", LcAll);
    Set("LC_MESSAGES", LcMessages);
    Set("LANG", Lang);
  }
  // Values are restored in reverse order, so a name saved twice ends up with its oldest value.
  ~TLocaleEnvironment() {
    for (auto It = FSaved.rbegin(); It != FSaved.rend(); ++It) Restore(It->first, It->second);
  }
  TLocaleEnvironment(const TLocaleEnvironment&) = delete;
  TLocaleEnvironment& operator=(const TLocaleEnvironment&) = delete;

 private:
  // nullptr unsets the variable.
  void Set(const char* Name, const char* Value) {
    const char* Old = std::getenv(Name);
    // An absent variable is saved as nullopt, so it is unset again afterwards instead of being
    // left set to an empty value.
    FSaved.emplace_back(Name, Old != nullptr ? std::optional<std::string>(Old) : std::nullopt);
    Restore(Name, Value != nullptr ? std::optional<std::string>(Value) : std::nullopt);
  }
  static void Restore(const std::string& Name, const std::optional<std::string>& Value) {
    if (Value) {
      ::setenv(Name.c_str(), Value->c_str(), 1);
    } else {
      ::unsetenv(Name.c_str());
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// Tests of the catalogue run on an English system unless they say otherwise.
class MessageCatalogue : public ::testing::Test {
 protected:
  // With LC_ALL and LC_MESSAGES unset and LANG "C", the system language resolves to English.
  TLocaleEnvironment FEnvironment{nullptr, nullptr, "C"};
};

// Every field starts as "<unset>", so any text a table does not assign shows up. AskOverwrite is
// the one text expected to stay untouched.
TEST_F(MessageCatalogue, EveryTableDefinesEveryTextButAskOverwrite) {
  for (const TLanguage Language : kTableLanguages) {
    TArchMessages Catalogue;
    ForEachText(Catalogue, [](const char*, std::string& Text) { Text = "<unset>"; });
    Catalogue.ApplyLanguage(Language);
    ForEachText(Catalogue, [Language](const char* Name, std::string& Text) {
      if (std::string(Name) == "AskOverwrite") {
        EXPECT_EQ(Text, "<unset>") << "language " << Language;
      } else {
        EXPECT_NE(Text, "<unset>") << Name << " in language " << Language;
        EXPECT_FALSE(Text.empty()) << Name << " in language " << Language;
      }
    });
  }
}

TEST_F(MessageCatalogue, TranslationsKeepTheEnglishPlaceholders) {
  TArchMessages English;
  English.ApplyLanguage(lgEnglish);
  std::vector<std::vector<std::string>> EnglishPlaceholders;
  // Placeholder lists are stored by visiting position. Index pairs each translated field with the
  // English field visited at the same step.
  ForEachText(English, [&](const char*, std::string& Text) { EnglishPlaceholders.push_back(Placeholders(Text)); });

  for (const TLanguage Language : kTableLanguages) {
    TArchMessages Translated;
    Translated.ApplyLanguage(Language);
    std::size_t Index = 0;
    ForEachText(Translated, [&](const char* Name, std::string& Text) {
      EXPECT_EQ(Placeholders(Text), EnglishPlaceholders[Index++]) << Name << " in language " << Language;
    });
  }
}

// BadSignature serves as a fingerprint: two languages that applied the same table would give the
// same text.
TEST_F(MessageCatalogue, EveryLanguageHasItsOwnTable) {
  std::vector<std::string> Signatures;
  for (const TLanguage Language : kTableLanguages) {
    TArchMessages Catalogue;
    Catalogue.ApplyLanguage(Language);
    for (const std::string& Seen : Signatures) EXPECT_NE(Catalogue.BadSignature, Seen) << "language " << Language;
    Signatures.push_back(Catalogue.BadSignature);
  }
}

TEST_F(MessageCatalogue, ChineseTextsAreExact) {
  TArchMessages Catalogue;
  Catalogue.ApplyLanguage(lgChinese);
  EXPECT_EQ(Catalogue.BadSignature, "无法识别: 文件 \"%s\" 不是一个有效的压缩文件。");
  EXPECT_EQ(Catalogue.Yes, "是(&Y)");
  // The same text written as byte escapes holds whatever charset the source file is read in.
  EXPECT_EQ(Catalogue.Yes, "\xE6\x98\xAF(&Y)");  // UTF-8 whatever the source charset
  EXPECT_EQ(Catalogue.YesToAll, "全部都是(&A)");
  EXPECT_EQ(Catalogue.No, "否(&T)");
  EXPECT_EQ(Catalogue.SelectNewPlace, "请指定一个位置以储存压缩文件的第 %d 个分割文件。\n\r(分割自压缩文件 %s)...");
  EXPECT_EQ(Catalogue.KeyLengthUnsupported, "加密键值的长度必须在 %d 到 %d 个字之间。");
}

// No language is set, so these are the texts of the fixture's English system language.
TEST_F(MessageCatalogue, EnglishTextsAreExact) {
  TArchMessages Catalogue;
  EXPECT_EQ(Catalogue.FileNameNeeded, "\"Archiver\" needs property \"FileName\"");
  EXPECT_EQ(Catalogue.Cancel, "Cancel");
  EXPECT_EQ(Catalogue.NotEnoughFreeSpaceOn, "There's not enough free space on drive %s");
  EXPECT_EQ(Catalogue.KeyLengthUnsupported, "An encryption key must have from %d to %d characters");
}

// The German environment is nested inside the fixture's and is undone first. A new catalogue is
// lgAutomatic, fills all three levels and pushes the dialog texts. SetLanguage then replaces the
// dialog texts again.
TEST_F(MessageCatalogue, NewCatalogueShowsTheSystemLanguageThenAChosenOne) {
  const TLocaleEnvironment German(nullptr, nullptr, "de_DE.UTF-8");
  TArchMessages Catalogue;
  EXPECT_EQ(Catalogue.Language(), lgAutomatic);
  EXPECT_EQ(Catalogue.Yes, "&Ja");
  EXPECT_EQ(Catalogue.CheckingFile, "Prüfe %s (%d)");       // extractor level
  EXPECT_EQ(Catalogue.ReplacingFile, "Ersetze %s (%.0n)");  // archiver level
  EXPECT_EQ(DialogTexts().ConfirmFileOverwrite, "Überschreiben der Datei bestätigen");
  EXPECT_EQ(DialogTexts().Yes, "&Ja");

  Catalogue.SetLanguage(lgChinese);
  EXPECT_EQ(DialogTexts().Yes, "是(&Y)");
  EXPECT_EQ(DialogTexts().YesToAll, "全部都是(&A)");
  EXPECT_EQ(DialogTexts().No, "否(&T)");
  EXPECT_EQ(DialogTexts().Ok, "确定");
  EXPECT_EQ(DialogTexts().ReplaceFile, "把已有文件 :");
}

// The later TMessages overwrites only base-level dialog texts such as Cancel and CanContinue;
// WithFile keeps the French text pushed by the extractor.
TEST_F(MessageCatalogue, BaseLevelPushesOnlyItsOwnDialogTexts) {
  TExtrMessages Extractor;
  Extractor.SetLanguage(lgFrench);
  TMessages Root;
  Root.SetLanguage(lgChinese);
  EXPECT_EQ(DialogTexts().Cancel, "取消");
  EXPECT_EQ(DialogTexts().CanContinue, "您是否要继续?");
  EXPECT_EQ(DialogTexts().WithFile, "Par le fichier :");  // the extractor's push stays
}

// Setting the language already in effect does not reapply its table, so the application's edits
// survive. A different language reapplies the table.
TEST_F(MessageCatalogue, SettingTheSameLanguageKeepsChangedTexts) {
  TArchMessages Catalogue;
  Catalogue.SetLanguage(lgFrench);
  Catalogue.BadSignature = "changed by the application";
  Catalogue.SetLanguage(lgFrench);
  EXPECT_EQ(Catalogue.BadSignature, "changed by the application");

  // a new catalogue is already lgAutomatic
  TArchMessages Fresh;
  Fresh.Yes = "changed";
  Fresh.SetLanguage(lgAutomatic);
  EXPECT_EQ(Fresh.Yes, "changed");

  Catalogue.SetLanguage(lgItalian);
  EXPECT_EQ(Catalogue.BadSignature, "Firma non valida: il file \"%s\" non è un archivio valido");
}

// Language() reports lgAutomatic itself, not the table it resolved to.
TEST_F(MessageCatalogue, AutomaticReadsBackAsAutomatic) {
  TArchMessages Catalogue;
  Catalogue.SetLanguage(lgRussian);
  EXPECT_EQ(Catalogue.Language(), lgRussian);
  Catalogue.SetLanguage(lgAutomatic);
  EXPECT_EQ(Catalogue.Language(), lgAutomatic);
  EXPECT_EQ(Catalogue.No, "&No");  // the system (English) table was applied
  EXPECT_EQ(DialogTexts().No, "&No");
}

// Assign copies only the levels that source and target share, keeps the target's own Language(),
// and pushes the copied dialog texts. Root takes Source's Chinese base texts, so assigning Root to
// the Spanish archiver changes only its base level.
TEST_F(MessageCatalogue, AssignCopiesTheSharedLevelsOnly) {
  TArchMessages Source;
  Source.SetLanguage(lgChinese);
  Source.AskOverwrite = "overwrite?";

  TMessages Root;
  Root.SetLanguage(lgDutch);
  Root.Assign(Source);
  for (const auto& Field : detail::kRootFields) EXPECT_EQ(Root.*Field.Text, Source.*Field.Text) << Field.Name;
  EXPECT_EQ(Root.Language(), lgDutch);

  TExtrMessages Extractor;
  Extractor.SetLanguage(lgDanish);
  Extractor.Assign(Source);
  EXPECT_EQ(Extractor.AskOverwrite, "overwrite?");
  for (const auto& Field : detail::kExtractorFields) {
    EXPECT_EQ(Extractor.*Field.Text, Source.*Field.Text) << Field.Name;
  }
  EXPECT_EQ(DialogTexts().ReplaceFile, "把已有文件 :");

  // From a shallower catalogue only the base level changes.
  TArchMessages Archiver;
  Archiver.SetLanguage(lgSpanish);
  const std::string SpanishBadKey = Archiver.BadKey;
  const std::string SpanishAddingFile = Archiver.AddingFile;
  Archiver.Assign(Root);
  EXPECT_EQ(Archiver.BadSignature, Source.BadSignature);
  EXPECT_EQ(Archiver.BadKey, SpanishBadKey);
  EXPECT_EQ(Archiver.AddingFile, SpanishAddingFile);
  EXPECT_EQ(DialogTexts().Yes, "是(&Y)");
}

// Unknown, zero, negative and out-of-range ids all fall back to English.
TEST(Language, PrimaryLanguageIdsMapToTables) {
  const struct {
    int Id;
    TLanguage Expected;
  } Rows[] = {
      {4, lgChinese}, {5, lgCzech},    {6, lgDanish},  {7, lgGerman},      {10, lgSpanish},
      {12, lgFrench}, {16, lgItalian}, {19, lgDutch},  {22, lgPortuguese}, {25, lgRussian},
      {9, lgEnglish}, {17, lgEnglish}, {0, lgEnglish}, {-1, lgEnglish},    {1023, lgEnglish},
  };
  for (const auto& Row : Rows) EXPECT_EQ(LanguageOfPrimary(Row.Id), Row.Expected) << Row.Id;
}

// A non-empty LC_ALL wins, then LC_MESSAGES, then LANG. Only the part before '_', '.' or '@'
// counts, as "pt_BR@latin" and "cs" show. Each row has its own scope, so its variables are undone
// before the next row.
TEST(Language, SystemLanguageFollowsTheMessageLocale) {
  const struct {
    const char* LcAll;
    const char* LcMessages;
    const char* Lang;
    int Expected;
  } Rows[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", 4},  {"fr_FR.UTF-8", nullptr, "de_DE.UTF-8", 12},  // LC_ALL beats LANG
      {nullptr, "it_IT", "de_DE.UTF-8", 16},                                               // so does LC_MESSAGES
      {"", "", "ru_RU.KOI8-R", 25},  // empty variables do not count
      {nullptr, nullptr, "pt_BR@latin", 22}, {nullptr, nullptr, "cs", 5},
      {nullptr, nullptr, "ja_JP.UTF-8", 17}, {nullptr, nullptr, "C", 9},
      {nullptr, nullptr, "POSIX", 9},        {nullptr, nullptr, "xx_YY", 9},
      {nullptr, nullptr, nullptr, 9},
  };
  for (const auto& Row : Rows) {
    const TLocaleEnvironment Environment(Row.LcAll, Row.LcMessages, Row.Lang);
    EXPECT_EQ(SystemPrimaryLanguage(), Row.Expected) << (Row.Lang != nullptr ? Row.Lang : "(unset)");
    EXPECT_EQ(SystemLanguage(), LanguageOfPrimary(Row.Expected));
  }
}

// Arguments fill placeholders in order, "%%" gives "%", and the text of an argument is never
// scanned for placeholders again.
TEST(TextFormat, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatText("Can not open %s", {"a.txt"}), "Can not open a.txt");
  EXPECT_EQ(FormatText("Extracting %s (%d)", {std::string("a.txt"), -42}), "Extracting a.txt (-42)");
  EXPECT_EQ(FormatText("Adding %s (%.0n)", {"a.txt", 1234567}), "Adding a.txt (1,234,567)");
  EXPECT_EQ(FormatText("100%% of %s", {"b"}), "100% of b");
  EXPECT_EQ(FormatText("%s", {"keeps %d inside"}), "keeps %d inside");
  EXPECT_EQ(FormatText("no placeholders", {1, 2}), "no placeholders");
}

TEST(TextFormat, NumbersGetThousandsSeparators) {
  const struct {
    TFormatArg Arg;
    const char* Expected;
  } Rows[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {-1234567, "-1,234,567"},
      {static_cast<std::int64_t>(-999999), "-999,999"},
      {1234567.5, "1,234,568"},
      {-0.4, "0"},
      {1e21, "1,000,000,000,000,000,000,000"},
  };
  for (const auto& Row : Rows) EXPECT_EQ(FormatText("%.0n", {Row.Arg}), Row.Expected);
  EXPECT_EQ(FormatThousands(INT64_MIN), "-9,223,372,036,854,775,808");
  EXPECT_EQ(FormatThousands(12), "12");
}

// A missing argument prints nothing, and an argument of another type prints in its own form. %d
// rounds 2.5 to 3. Unknown specifiers and a trailing % are kept as they are, and a null const
// char* prints nothing.
TEST(TextFormat, WrongOrMissingArgumentsStillFormat) {
  EXPECT_EQ(FormatText("%s and %s", {"one"}), "one and ");
  EXPECT_EQ(FormatText("%d|%.0n|%s", {}), "||");
  EXPECT_EQ(FormatText("%s", {42}), "42");
  EXPECT_EQ(FormatText("%s", {2.5}), "2.5");
  EXPECT_EQ(FormatText("%d", {"text"}), "text");
  EXPECT_EQ(FormatText("%.0n", {"text"}), "text");
  EXPECT_EQ(FormatText("%d", {2.5}), "3");
  EXPECT_EQ(FormatText("%d", {std::numeric_limits<double>::infinity()}), "inf");
  EXPECT_EQ(FormatText("%.0n", {std::numeric_limits<double>::quiet_NaN()}), "nan");
  EXPECT_EQ(FormatText("%s", {static_cast<const char*>(nullptr)}), "");
  EXPECT_EQ(FormatText("50% off %x, trailing %", {"unused"}), "50% off %x, trailing %");
}

}  // namespace
}  // namespace zindora
