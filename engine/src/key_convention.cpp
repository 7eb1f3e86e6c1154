/*
 * Derives the key handed to the cipher component from the key the user typed, and checks a new
 * typed key before use.
 */
#include "engine/key_convention.h"

#include "engine/text_format.h"
#include "support/blowfish.h"

namespace zindora {

// The suffix is appended only when Typed is shorter than kKeyLengthWithoutSuffix; a longer key is
// used unchanged.
std::string ComponentKey(const std::string& Typed, const std::string& Suffix) {
  return Typed.size() >= kKeyLengthWithoutSuffix ? Typed : Typed + Suffix;
}

std::string NewKeyRefusal(const std::string& Typed, const std::string& ComponentKey, const TArchMessages& Messages) {
  // The typed length is checked before the derived key's cipher limits. An empty result means
  // accepted.
  if (static_cast<std::int32_t>(Typed.size()) < kMinTypedKeyLength)
    return FormatText(Messages.KeyTooShort, {kMinTypedKeyLength});
  if (!TBlowfishSchedule::IsUsableKey(ComponentKey))
    return FormatText(Messages.KeyLengthUnsupported, {static_cast<std::int64_t>(TBlowfishSchedule::MinKeyLength),
                                                      static_cast<std::int64_t>(TBlowfishSchedule::MaxKeyLength)});
  return {};
}

}  // namespace zindora
