#include "engine/key_convention.h"

#include <cstdlib>
#include <fstream>

#include "engine/text_format.h"
#include "support/blowfish.h"
#include "support/native_path.h"

namespace zindora {

namespace {

std::string Trimmed(const std::string& Text) {
  const std::size_t First = Text.find_first_not_of(" \t\r");
  if (First == std::string::npos) return "";
  return Text.substr(First, Text.find_last_not_of(" \t\r") - First + 1);
}

// The value of Key in Section of an INI file, as QSettings writes plain text.
std::string IniValue(const std::string& FileName, const std::string& Section, const std::string& Key) {
  std::ifstream In(FileName);
  std::string Line;
  std::string Current;
  while (std::getline(In, Line)) {
    const std::string Text = Trimmed(Line);
    if (Text.empty() || Text.front() == ';' || Text.front() == '#') continue;
    if (Text.front() == '[' && Text.back() == ']') {
      Current = Text.substr(1, Text.size() - 2);
    } else if (Current == Section) {
      const std::size_t Equals = Text.find('=');
      if (Equals != std::string::npos && Trimmed(Text.substr(0, Equals)) == Key) return Trimmed(Text.substr(Equals + 1));
    }
  }
  return "";
}

}  // namespace

std::string SettingsFileName() {
  const char* ConfigHome = std::getenv("XDG_CONFIG_HOME");
  if (ConfigHome != nullptr && *ConfigHome == '/') return JoinPath(ConfigHome, "Zindora/Zindora.conf");
  const char* Home = std::getenv("HOME");
  return JoinPath(Home != nullptr ? Home : "", ".config/Zindora/Zindora.conf");
}

std::string KeySuffixSetting() {
  std::string Suffix = IniValue(SettingsFileName(), "General", "KeySuffix");
  // QSettings quotes values with leading or trailing spaces.
  if (Suffix.size() >= 2 && Suffix.front() == '"' && Suffix.back() == '"') Suffix = Suffix.substr(1, Suffix.size() - 2);
  return Suffix.empty() ? kDefaultKeySuffix : Suffix;
}

std::string ComponentKey(const std::string& Typed, const std::string& Suffix) {
  return Typed.size() >= kKeyLengthWithoutSuffix ? Typed : Typed + Suffix;
}

std::string NewKeyRefusal(const std::string& Typed, const std::string& ComponentKey, const TArchMessages& Messages) {
  if (static_cast<std::int32_t>(Typed.size()) < kMinTypedKeyLength)
    return FormatText(Messages.KeyTooShort, {kMinTypedKeyLength});
  if (!TBlowfishSchedule::IsUsableKey(ComponentKey))
    return FormatText(Messages.KeyLengthUnsupported, {static_cast<std::int64_t>(TBlowfishSchedule::MinKeyLength),
                                                      static_cast<std::int64_t>(TBlowfishSchedule::MaxKeyLength)});
  return {};
}

}  // namespace zindora
