// A set of enumeration values stored as bits (value n is bit n), the way the
// archive records keep their flag bytes.
//
//   TEnumSet<TFileEntryFlag> Flags{efFile, efLastPart};
//   if (Flags.Contains(efEncrypted)) ...
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace zindora {

template <typename TEnum, typename TBits = std::uint32_t>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<TEnum> Values) {
    for (const TEnum Value : Values) Include(Value);
  }
  [[nodiscard]] static constexpr TEnumSet FromBits(TBits Bits) {
    TEnumSet Set;
    Set.FBits = Bits;
    return Set;
  }

  [[nodiscard]] constexpr bool Contains(TEnum Value) const { return (FBits & Mask(Value)) != 0; }
  constexpr TEnumSet& Include(TEnum Value) {
    FBits = static_cast<TBits>(FBits | Mask(Value));
    return *this;
  }
  constexpr TEnumSet& Exclude(TEnum Value) {
    FBits = static_cast<TBits>(FBits & ~Mask(Value));
    return *this;
  }
  constexpr TEnumSet& Set(TEnum Value, bool Present) { return Present ? Include(Value) : Exclude(Value); }
  [[nodiscard]] constexpr TBits Bits() const { return FBits; }
  [[nodiscard]] constexpr bool Empty() const { return FBits == 0; }

  friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

 private:
  [[nodiscard]] static constexpr TBits Mask(TEnum Value) {
    return static_cast<TBits>(TBits{1} << static_cast<std::underlying_type_t<TEnum>>(Value));
  }
  TBits FBits = 0;
};

}  // namespace zindora
