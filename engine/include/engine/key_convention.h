// How a typed key becomes the archive component's key: keys shorter than
// ten characters are lengthened with a suffix, so the component always gets
// at least ten characters and the same typed key opens what it encrypted.
//
// The suffix is a setting of the user's, shared by every front end and
// read by each (the "KeySuffix" of the desktop's settings file): the engine
// takes it as a value. Without that setting it is kDefaultKeySuffix, the
// box's traditional suffix.
#pragma once

#include <cstdint>
#include <string>

#include "engine/message_catalogue.h"

namespace zindora {

inline constexpr const char* kDefaultKeySuffix = "amber tide swell";
inline constexpr std::size_t kKeyLengthWithoutSuffix = 10;
// The shortest key a user may type for encrypting.
inline constexpr std::int32_t kMinTypedKeyLength = 4;

// Typed unchanged when it has ten or more characters, else Typed + Suffix.
[[nodiscard]] std::string ComponentKey(const std::string& Typed, const std::string& Suffix);
// Why Typed cannot serve as a new key, in the catalogue's words; empty when
// it can. ComponentKey is Typed after the key convention.
[[nodiscard]] std::string NewKeyRefusal(const std::string& Typed, const std::string& ComponentKey,
                                        const TArchMessages& Messages);

}  // namespace zindora
