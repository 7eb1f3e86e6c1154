// The languages of the engine's message catalogue and the mapping from the
// user's locale to one of them.
//
// A language id is a Windows primary language identifier (4 Chinese, 7 German,
// 9 English, ...), the value the catalogue's automatic choice is defined on;
// SystemPrimaryLanguage derives it from the POSIX locale variables.
//
// Threading: the functions read the process environment and keep no state;
// call them while no other thread changes the environment.
//
//   zindora::TLanguage Language = zindora::SystemLanguage();  // lgGerman under LANG=de_DE.UTF-8
#pragma once

namespace zindora {

enum TLanguage {
  lgAutomatic,
  lgEnglish,
  lgFrench,
  lgChinese,
  lgPortuguese,
  lgGerman,
  lgItalian,
  lgRussian,
  lgSpanish,
  lgDanish,
  lgDutch,
  lgCzech
};

// The catalogue language for a primary language id; English for every language
// without a table of its own.
[[nodiscard]] TLanguage LanguageOfPrimary(int PrimaryLanguageId);

// Primary language id of the user's message locale: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG, by its ISO 639 language code ("zh_CN.UTF-8" ->
// "zh" -> 4). Unset, "C", "POSIX" and unknown codes give 9 (English).
[[nodiscard]] int SystemPrimaryLanguage();

// LanguageOfPrimary(SystemPrimaryLanguage()).
[[nodiscard]] TLanguage SystemLanguage();

}  // namespace zindora
