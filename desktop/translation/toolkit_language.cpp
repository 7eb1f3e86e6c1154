/*
 * Maps a table language to a locale, makes it the default and swaps Qt's catalogue for it, using
 * one translator kept for the whole run.
 */
#include "toolkit_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "translation/translation.h"

namespace zindora::desktop {

namespace {

QTranslator& QtCatalogue() {
  static QTranslator Catalogue;
  return Catalogue;
}

}  // namespace

QLocale ToolkitLocale(TLanguage Language) {
  return TableLanguage(Language) == lgChinese ? QLocale(QLocale::Chinese, QLocale::China)
                                              : QLocale(QLocale::English, QLocale::UnitedStates);
}

bool UseToolkitLanguage(TLanguage Language) {
  const QLocale Locale = ToolkitLocale(Language);
  QLocale::setDefault(Locale);
  QTranslator& Catalogue = QtCatalogue();
  // The catalogue is taken out at every switch, so English or a failed load leaves no catalogue of
  // the previous language installed.
  QCoreApplication::removeTranslator(&Catalogue);
  // Qt is written in English: English needs no catalogue.
  if (Locale.language() == QLocale::English) return true;
  // Looks in Qt's translations folder for qtbase followed by "_" and the locale's names, such as
  // qtbase_zh_CN.
  if (!Catalogue.load(Locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  return QCoreApplication::installTranslator(&Catalogue);
}

}  // namespace zindora::desktop
