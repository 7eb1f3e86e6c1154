#include "terminal/user_settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include "engine/key_convention.h"
#include "support/native_path.h"
#include "support/utf8.h"

namespace zindora::terminal {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r'; }

std::string_view TrimmedFront(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  return Text;
}

std::string_view Trimmed(std::string_view Text) {
  Text = TrimmedFront(Text);
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

bool IsGeneralSection(std::string_view Name) {
  constexpr std::string_view kGeneral = "general";
  if (Name.size() != kGeneral.size()) return false;
  for (std::size_t I = 0; I < Name.size(); ++I)
    if (std::tolower(static_cast<unsigned char>(Name[I])) != kGeneral[I]) return false;
  return true;
}

// Reads the escape whose letter is at Raw[At] onto Text; returns where the
// value goes on. Unknown escapes stand for nothing, as in QSettings.
std::size_t ReadEscape(std::string_view Raw, std::size_t At, std::string& Text) {
  if (At >= Raw.size()) return At;
  constexpr std::string_view kLetters = "abfnrtv\"'?\\";
  constexpr std::string_view kMeanings = "\a\b\f\n\r\t\v\"'?\\";
  const char Letter = Raw[At];
  if (const std::size_t Known = kLetters.find(Letter); Known != std::string_view::npos) {
    Text += kMeanings[Known];
    return At + 1;
  }
  const bool Hex = Letter == 'x';
  if (!Hex && (Letter < '0' || Letter > '7')) return At + 1;
  std::size_t End = Hex ? At + 1 : At;
  unsigned Unit = 0;
  bool AnyDigit = false;
  for (; End < Raw.size(); ++End) {
    const char Digit = Raw[End];
    const bool IsDigit = Hex ? std::isxdigit(static_cast<unsigned char>(Digit)) != 0 : Digit >= '0' && Digit <= '7';
    if (!IsDigit) break;
    const unsigned Value = std::isdigit(static_cast<unsigned char>(Digit)) ? Digit - '0' : (Digit | 0x20) - 'a' + 10;
    Unit = ((Unit << (Hex ? 4 : 3)) | Value) & 0xFFFF;
    AnyDigit = true;
  }
  // QSettings keeps text as UTF-16: a numeric escape names one unit of it.
  if (AnyDigit) AppendUtf8(Text, Unit);
  return End;
}

// The text of a value as QSettings reads it: quoted parts, escapes inside
// and outside quotes, an unquoted ";" ending the value. None when the value
// is a list (an unquoted comma), which is no text.
std::optional<std::string> UnescapedText(std::string_view Raw) {
  std::string Text;
  bool InQuotes = false;
  bool Quoted = false;
  // Blanks between a closing quote and the text after it are dropped.
  bool AfterQuote = false;
  // Trailing blanks of an unquoted value are dropped, escaped ones kept.
  std::size_t Kept = 0;
  for (std::size_t At = 0; At < Raw.size();) {
    const char C = Raw[At];
    if (C == '\\') {
      At = ReadEscape(Raw, At + 1, Text);
      AfterQuote = false;
      Kept = Text.size();
      continue;
    }
    ++At;
    if (C == '"') {
      InQuotes = !InQuotes;
      Quoted = true;
      AfterQuote = !InQuotes;
      continue;
    }
    if (!InQuotes && C == ',') return std::nullopt;
    if (!InQuotes && C == ';') break;
    if (AfterQuote && IsBlank(C)) continue;
    AfterQuote = false;
    Text += C;
  }
  if (!Quoted)
    while (Text.size() > Kept && IsBlank(Text.back())) Text.pop_back();
  return Text;
}

// QSettings marks values of its own types: "@@" stands for a text's "@",
// "@ByteArray(...)" holds text, "@Size(1 2)" and its kin hold none.
std::optional<std::string> TextOfMarkedValue(const std::string& Text) {
  if (Text.empty() || Text.front() != '@') return Text;
  if (Text.starts_with("@@")) return Text.substr(1);
  if (Text.back() != ')') return Text;
  constexpr std::string_view kByteArray = "@ByteArray(";
  if (Text.starts_with(kByteArray)) return Text.substr(kByteArray.size(), Text.size() - kByteArray.size() - 1);
  for (const std::string_view Type : {"@Invalid(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
    if (Text.starts_with(Type)) return std::nullopt;
  return Text;
}

// The raw value of Key in the [General] section (or before any section) of
// an INI file; the last of several wins, as in QSettings.
std::optional<std::string> GeneralValue(const std::string& FileName, std::string_view Key) {
  std::ifstream In(FileName);
  std::optional<std::string> Value;
  std::string Line;
  bool InGeneral = true;
  while (std::getline(In, Line)) {
    if (Line.ends_with('\r')) Line.pop_back();
    const std::string_view Text = Trimmed(Line);
    if (Text.empty() || Text.front() == ';' || Text.front() == '#') continue;
    if (Text.front() == '[') {
      InGeneral = Text.back() == ']' && IsGeneralSection(Text.substr(1, Text.size() - 2));
    } else if (InGeneral) {
      // Blanks after an unquoted value are the value's to drop, not the line's.
      const std::string_view Whole = Line;
      const std::size_t Equals = Whole.find('=');
      if (Equals != std::string_view::npos && Trimmed(Whole.substr(0, Equals)) == Key)
        Value = std::string(TrimmedFront(Whole.substr(Equals + 1)));
    }
  }
  return Value;
}

}  // namespace

std::string SettingsFileName() {
  const char* ConfigHome = std::getenv("XDG_CONFIG_HOME");
  if (ConfigHome != nullptr && *ConfigHome == '/') return JoinPath(ConfigHome, "Zindora/Zindora.conf");
  const char* Home = std::getenv("HOME");
  return JoinPath(Home != nullptr ? Home : "", ".config/Zindora/Zindora.conf");
}

std::string KeySuffixSetting() {
  std::optional<std::string> Suffix = GeneralValue(SettingsFileName(), "KeySuffix");
  if (Suffix) Suffix = UnescapedText(*Suffix);
  if (Suffix) Suffix = TextOfMarkedValue(*Suffix);
  return Suffix && !Suffix->empty() ? *Suffix : kDefaultKeySuffix;
}

}  // namespace zindora::terminal
