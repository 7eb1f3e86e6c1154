// Where the application core gets its numbered interface texts.
//
// The windows of the core ask for texts by id ("操作尚未完成..." is 738).
// The table itself belongs to the translation service, which builds on the
// core; the program installs the service's lookup here at start, so the
// core never depends on it. Until then every id answers an empty text.
// Called on the user-interface thread only.
//
//   SetTextSource([](int Id) { return Translation.TextById(Id); });
//   QMessageBox::warning(Main, Caption, TextById(kBusyText));
#pragma once

#include <QString>

#include <functional>

namespace zindora::desktop {

using TTextSource = std::function<QString(int Id)>;

// Replaces the lookup; an empty function restores "no texts".
void SetTextSource(TTextSource Source);

// The text with this id, or an empty string where the table has none.
[[nodiscard]] QString TextById(int Id);

// The caption of the program's message boxes ("提示").
inline constexpr int kNoteCaption = 3040;
[[nodiscard]] inline QString NoteCaption() { return TextById(kNoteCaption); }

}  // namespace zindora::desktop
