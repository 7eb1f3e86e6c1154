// The user's settings that the command-line tool and the self-extractor
// share with the desktop program. They live in the desktop's settings file,
// the one QSettings("Zindora", "Zindora") writes: $XDG_CONFIG_HOME/Zindora/
// Zindora.conf, else ~/.config/Zindora/Zindora.conf. It is read here as
// QSettings reads it (sections, quotes, escapes), so that both sides see one
// value; the file is only read, never written.
//
//   const std::string Key = ComponentKey(Typed, zindora::terminal::KeySuffixSetting());
#pragma once

#include <string>

namespace zindora::terminal {

// The settings file, whether it exists or not.
[[nodiscard]] std::string SettingsFileName();
// The key "KeySuffix" of the [General] section, or kDefaultKeySuffix of the
// key convention when the file, the key or its text is missing or empty.
[[nodiscard]] std::string KeySuffixSetting();

}  // namespace zindora::terminal
