/*
 * Maps the message locale in the environment to a Windows primary language id, then maps that id
 * to a catalogue language, using English wherever a lookup fails.
 */
#include "engine/language.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace zindora {

namespace {

// Fallback when the locale's code is not in kLocaleLanguages, for instance "C", "POSIX" or no
// locale at all.
constexpr int kPrimaryEnglish = 9;

struct TPrimaryLanguage {
  int Id;
  TLanguage Language;
};

// Only ids with a catalogue language are listed. Every other id, English's 9 among them, maps to
// lgEnglish.
constexpr std::array<TPrimaryLanguage, 10> kCatalogueLanguages{{
    {4, lgChinese},
    {5, lgCzech},
    {6, lgDanish},
    {7, lgGerman},
    {10, lgSpanish},
    {12, lgFrench},
    {16, lgItalian},
    {19, lgDutch},
    {22, lgPortuguese},
    {25, lgRussian},
}};

struct TLocaleLanguage {
  std::string_view Code;
  int Id;
};

// ISO 639-1 codes and the Windows primary language ids they stand for.
constexpr std::array<TLocaleLanguage, 29> kLocaleLanguages{{
    {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},  {"el", 8},
    {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"hu", 14}, {"it", 16}, {"ja", 17},
    {"ko", 18}, {"nl", 19}, {"nb", 20}, {"nn", 20}, {"no", 20}, {"pl", 21}, {"pt", 22}, {"ro", 24},
    {"ru", 25}, {"sk", 27}, {"sv", 29}, {"tr", 31}, {"uk", 34},
}};

// The locale POSIX programs use for messages.
std::string_view MessageLocale() {
  // The first non-empty variable wins: with LC_ALL empty and LANG "de_DE.UTF-8" the result is
  // "de_DE.UTF-8".
  for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* Value = std::getenv(Name);
    if (Value != nullptr && *Value != '\0') return Value;
  }
  return {};
}

// "zh_CN.UTF-8", "de_DE@euro" and "fr" all start with the language code.
std::string_view LanguageCode(std::string_view Locale) { return Locale.substr(0, Locale.find_first_of("_.@")); }

}  // namespace

TLanguage LanguageOfPrimary(int PrimaryLanguageId) {
  const auto Found = std::ranges::find(kCatalogueLanguages, PrimaryLanguageId, &TPrimaryLanguage::Id);
  return Found != kCatalogueLanguages.end() ? Found->Language : lgEnglish;
}

int SystemPrimaryLanguage() {
  const std::string_view Code = LanguageCode(MessageLocale());
  const auto Found = std::ranges::find(kLocaleLanguages, Code, &TLocaleLanguage::Code);
  return Found != kLocaleLanguages.end() ? Found->Id : kPrimaryEnglish;
}

// For "pt_BR.UTF-8" the code is "pt", the id 22 and the language lgPortuguese. For "nb_NO" the id
// 20 has no catalogue entry, so the language is lgEnglish.
TLanguage SystemLanguage() { return LanguageOfPrimary(SystemPrimaryLanguage()); }

}  // namespace zindora
