#include "terminal/terminal_text.h"

#include <unistd.h>

#include <cstdio>

namespace zindora::terminal {

namespace {

// Length of the well-formed UTF-8 sequence at the start of Text, or 0.
std::size_t Utf8SequenceLength(std::string_view Text) {
  const auto Lead = static_cast<unsigned char>(Text[0]);
  std::size_t Length = 0;
  if (Lead >= 0xC2 && Lead <= 0xDF)
    Length = 2;
  else if (Lead >= 0xE0 && Lead <= 0xEF)
    Length = 3;
  else if (Lead >= 0xF0 && Lead <= 0xF4)
    Length = 4;
  if (Length == 0 || Text.size() < Length) return 0;
  for (std::size_t Index = 1; Index < Length; ++Index)
    if ((static_cast<unsigned char>(Text[Index]) & 0xC0) != 0x80) return 0;
  return Length;
}

// C0 controls, DEL and U+0080 to U+009F (terminals that read UTF-8 take
// some of those, CSI among them, as controls too).
bool IsControl(std::string_view Character) {
  const auto Lead = static_cast<unsigned char>(Character[0]);
  if (Character.size() == 2) return Lead == 0xC2 && static_cast<unsigned char>(Character[1]) <= 0x9F;
  return Character.size() == 1 && (Lead < 0x20 || Lead == 0x7F);
}

// The code point of a well-formed sequence of two or three bytes.
char32_t CodePoint(std::string_view Character) {
  const auto Byte = [&](std::size_t Index) {
    return static_cast<char32_t>(static_cast<unsigned char>(Character[Index]));
  };
  if (Character.size() == 2) return (Byte(0) & 0x1F) << 6 | (Byte(1) & 0x3F);
  return (Byte(0) & 0x0F) << 12 | (Byte(1) & 0x3F) << 6 | (Byte(2) & 0x3F);
}

// The marks and embeddings, overrides and isolates of bidirectional text:
// they reorder what follows on the line, so "evil\u202Etxt.exe" would show
// as "evilexe.txt".
bool IsBidiControl(std::string_view Character) {
  if (Character.size() != 2 && Character.size() != 3) return false;
  const char32_t Code = CodePoint(Character);
  return Code == 0x061C || Code == 0x200E || Code == 0x200F || (Code >= 0x202A && Code <= 0x202E) ||
         (Code >= 0x2066 && Code <= 0x2069);
}

// Line feeds, tabs, and carriage returns that pair with a line feed (some
// catalogue texts end their lines with both): the layout of a text meant to
// span lines. A lone carriage return would let the text overwrite itself.
bool IsLayout(std::string_view Before, std::string_view Rest) {
  switch (Rest[0]) {
    case '\n':
    case '\t':
      return true;
    case '\r':
      return (!Before.empty() && Before.back() == '\n') || (Rest.size() > 1 && Rest[1] == '\n');
    default:
      return false;
  }
}

// "\u202E": the character by its code point, as it is looked up.
void AppendCodePoint(std::string& Out, std::string_view Character) {
  char Escape[8];
  std::snprintf(Escape, sizeof Escape, "\\u%04X", static_cast<unsigned>(CodePoint(Character)));
  Out += Escape;
}

void AppendEscaped(std::string& Out, std::string_view Bytes) {
  char Escape[5];
  for (const unsigned char Byte : Bytes) {
    std::snprintf(Escape, sizeof Escape, "\\x%02x", Byte);
    Out += Escape;
  }
}

bool IsTerminal(int Descriptor) { return ::isatty(Descriptor) != 0; }

}  // namespace

std::string EscapeControls(std::string_view Text, bool KeepLineBreaks) {
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t At = 0; At < Text.size();) {
    const std::string_view Rest = Text.substr(At);
    const std::size_t Length = static_cast<unsigned char>(Rest[0]) < 0x80 ? 1 : Utf8SequenceLength(Rest);
    const std::string_view Character = Rest.substr(0, Length == 0 ? 1 : Length);
    if (Length == 0 || (IsControl(Character) && !(KeepLineBreaks && IsLayout(Text.substr(0, At), Rest))))
      AppendEscaped(Out, Character);
    else if (IsBidiControl(Character))
      AppendCodePoint(Out, Character);
    else
      Out.append(Character);
    At += Character.size();
  }
  return Out;
}

std::string ForStandardOutput(std::string_view Text, bool KeepLineBreaks) {
  static const bool Terminal = IsTerminal(STDOUT_FILENO);
  return Terminal ? EscapeControls(Text, KeepLineBreaks) : std::string(Text);
}

std::string ForStandardError(std::string_view Text, bool KeepLineBreaks) {
  static const bool Terminal = IsTerminal(STDERR_FILENO);
  return Terminal ? EscapeControls(Text, KeepLineBreaks) : std::string(Text);
}

}  // namespace zindora::terminal
