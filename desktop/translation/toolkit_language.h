// The toolkit's own texts in the program's language: Qt's buttons and file
// dialog ("Yes", "Look in:"), and the names of file types and numbers that
// follow the default locale ("executable", "可执行文件").
//
// Qt's catalogue comes from its translations folder (QLibraryInfo, which a
// portable folder's qt.conf points at the folder's own copy); where it is
// missing, Qt's texts stay English and nothing else changes. One translator
// is kept for the whole run and replaced at each switch.
// User-interface thread only.
//
//   UseToolkitLanguage(lgChinese);
#pragma once

#include "engine/language.h"

#include <QLocale>
#include <QString>

namespace zindora::desktop {

// The locale whose texts and numbers the toolkit shows for a table language
// (zh_CN for Chinese, English otherwise).
[[nodiscard]] QLocale ToolkitLocale(TLanguage Language);

// Makes ToolkitLocale(Language) the default locale and installs Qt's own
// catalogue for it; false when the catalogue could not be loaded.
bool UseToolkitLanguage(TLanguage Language);

}  // namespace zindora::desktop
