// The interface translation service: the text table of the chosen language
// and the designed texts of the windows.
//
// At start, once every window exists, the program records the designed
// texts ("#909:Add") of every window and of every object a window owns
// (CollectForms), then writes a language over them (SetLanguage). Each
// switch starts again from the recorded ids, so switching back and forth
// never loses a caption; an id without a text keeps the designed default.
// After writing a window's texts the service sends it one
// RefillItemListsEvent, so the window refills its item lists.
// Windows created after CollectForms are not translated.
//
// A window is a top-level widget other than a pop-up (menus, combo lists
// and tool tips belong to the window that owns them). The objects a window
// owns are its descendants (widgets, actions, menus), without the windows
// among them, which are translated as windows of their own.
//
// Two tables are carried, Chinese and English; Chinese is the default and
// the user's choice is the "Language" setting. User-interface thread only.
//
//   TranslateProgram(LanguageSetting());  // once every window exists
#pragma once

#include "engine/language.h"
#include "translation/recorded_texts.h"
#include "translation/text_table.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace zindora::desktop {

class TTranslation {
 public:
  // The current table's text for Id, or an empty string.
  [[nodiscard]] QString TextById(int Id) const { return FTable.TextById(Id); }
  void AddText(int Id, const QString& Text) { FTable.AddText(Id, Text); }
  [[nodiscard]] const TTextTable& Table() const { return FTable; }

  // Empties the table and enters the language's texts (see TableLanguage).
  void LoadLanguage(TLanguage Language);

  // Records the designed texts of every window, replacing an earlier record.
  void CollectForms();

  // Writes the table's texts into the window's recorded properties and those
  // of its objects, then has it refill its item lists. A window without a
  // record is left alone.
  void TranslateForm(QWidget& Form) const;

  // TranslateForm for every window; nothing before CollectForms.
  void TranslateAllForms() const;

  // LoadLanguage, then TranslateAllForms.
  void SetLanguage(TLanguage Language);

 private:
  TTextTable FTable;
  std::optional<TXXForms> FForms;
};

// The language whose table LoadLanguage enters: lgAutomatic follows the
// user's locale; Chinese gets the Chinese table and every other language
// the English one.
[[nodiscard]] TLanguage TableLanguage(TLanguage Language);

// The resource holding a table language's texts.
[[nodiscard]] QString TextTablePath(TLanguage Language);

// "chinese", "english" or "automatic", in any case; anything else (or
// nothing) is Chinese.
[[nodiscard]] TLanguage LanguageOfSetting(const QString& Setting);

// The "Language" value of the settings shared with zindora-cli
// (QSettings("Zindora", "Zindora")).
[[nodiscard]] TLanguage LanguageSetting();

// The program's one translation service, kept until the program ends.
[[nodiscard]] TTranslation& Translation();

// Translation().TextById(Id): the lookup the program installs with
// SetTextSource.
[[nodiscard]] QString TranslatedText(int Id);

// The numbered texts (the core's and the program's) come from this service,
// in Language's table, and Qt's own texts follow Language
// (UseToolkitLanguage). Enough for what is said before any window exists.
void UseLanguage(TLanguage Language);

// The program's start: UseLanguage, then every window's designed texts are
// recorded and Language is written over them.
void TranslateProgram(TLanguage Language);

}  // namespace zindora::desktop
