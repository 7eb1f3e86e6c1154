/*
 * Picks the built-in message table for a language.
 */
#include "language_table.h"

namespace zindora::detail {

// A value outside the enumeration matches no case and also falls through to the English table.
const TLanguageTable& LanguageTable(TLanguage Language) {
  switch (Language) {
    case lgFrench:
      return kFrenchTable;
    case lgChinese:
      return kChineseTable;
    case lgPortuguese:
      return kPortugueseTable;
    case lgGerman:
      return kGermanTable;
    case lgItalian:
      return kItalianTable;
    case lgRussian:
      return kRussianTable;
    case lgSpanish:
      return kSpanishTable;
    case lgDanish:
      return kDanishTable;
    case lgDutch:
      return kDutchTable;
    case lgCzech:
      return kCzechTable;
    case lgAutomatic:
    case lgEnglish:
      break;
  }
  return kEnglishTable;
}

}  // namespace zindora::detail
