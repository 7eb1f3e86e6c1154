/*
 * Converts between doubles and the 10-byte x87 extended format, stored little-endian. Bytes 0 to 7
 * hold a 64-bit mantissa with an explicit integer bit, and bytes 8 and 9 hold a 15-bit exponent
 * biased by 16383 plus the sign. Widening is exact; narrowing rounds to nearest, ties to even,
 * through RoundShiftRight.
 */
#include "support/extended_real.h"

#include <bit>
#include <cstring>

namespace zindora {

namespace {

constexpr int kDoubleBias = 1023;
constexpr int kExtendedBias = 16383;
constexpr std::uint16_t kExtendedMaxExponent = 0x7FFF;
constexpr std::uint64_t kIntegerBit = 1ull << 63;
constexpr std::uint64_t kDoubleFractionMask = (1ull << 52) - 1;

TExtendedBytes Pack(bool Negative, std::uint16_t Exponent, std::uint64_t Mantissa) {
  TExtendedBytes Bytes{};
  for (int Index = 0; Index < 8; ++Index) Bytes[Index] = static_cast<std::uint8_t>(Mantissa >> (8 * Index));
  const std::uint16_t SignAndExponent = static_cast<std::uint16_t>((Negative ? 0x8000u : 0u) | Exponent);
  Bytes[8] = static_cast<std::uint8_t>(SignAndExponent);
  Bytes[9] = static_cast<std::uint8_t>(SignAndExponent >> 8);
  return Bytes;
}

// Mantissa / 2^Shift rounded to nearest, ties to even.
std::uint64_t RoundShiftRight(std::uint64_t Mantissa, int Shift) {
  // Shift 2 keeps 10 at 2 (an exact half, already even) but takes 14 to 4. At Shift 64, only
  // values above bit 63 round up to 1.
  if (Shift == 0) return Mantissa;
  if (Shift > 64) return 0;
  if (Shift == 64) return Mantissa > kIntegerBit ? 1 : 0;
  const std::uint64_t Kept = Mantissa >> Shift;
  const std::uint64_t Dropped = Mantissa & ((1ull << Shift) - 1);
  const std::uint64_t Half = 1ull << (Shift - 1);
  if (Dropped > Half || (Dropped == Half && (Kept & 1))) return Kept + 1;
  return Kept;
}

double FromBits(std::uint64_t Bits) { return std::bit_cast<double>(Bits); }

}  // namespace

TExtendedBytes DoubleToExtended(double Value) {
  const auto Bits = std::bit_cast<std::uint64_t>(Value);
  const bool Negative = (Bits >> 63) != 0;
  const int Exponent = static_cast<int>((Bits >> 52) & 0x7FF);
  const std::uint64_t Fraction = Bits & kDoubleFractionMask;

  if (Exponent == 0x7FF) {
    // Infinity keeps a bare integer bit; a NaN keeps its payload and stays quiet.
    const std::uint64_t Mantissa = Fraction == 0 ? kIntegerBit : kIntegerBit | (1ull << 62) | (Fraction << 11);
    return Pack(Negative, kExtendedMaxExponent, Mantissa);
  }
  if (Exponent == 0) {
    if (Fraction == 0) return Pack(Negative, 0, 0);
    // A subnormal double is a normal extended: normalise its fraction.
    const int TopBit = 63 - std::countl_zero(Fraction);
    const int Unbiased = TopBit - 1074;
    // A fraction of 1 is 2^-1074: TopBit 0 gives exponent -1074 + 16383 = 15309 and moves the bit
    // to position 63.
    return Pack(Negative, static_cast<std::uint16_t>(Unbiased + kExtendedBias), Fraction << (63 - TopBit));
  }
  // 1.0 maps exponent 1023 to 16383 with mantissa 0x8000000000000000.
  return Pack(Negative, static_cast<std::uint16_t>(Exponent - kDoubleBias + kExtendedBias),
              kIntegerBit | (Fraction << 11));
}

double ExtendedToDouble(const TExtendedBytes& Bytes) {
  std::uint64_t Mantissa = 0;
  for (int Index = 7; Index >= 0; --Index) Mantissa = Mantissa << 8 | Bytes[Index];
  const std::uint16_t SignAndExponent = static_cast<std::uint16_t>(Bytes[8] | Bytes[9] << 8);
  const std::uint64_t Sign = static_cast<std::uint64_t>(SignAndExponent >> 15) << 63;
  const int Exponent = SignAndExponent & kExtendedMaxExponent;

  if (Exponent == kExtendedMaxExponent) {
    // The integer bit is ignored here, so any all-zero fraction becomes infinity. A NaN is made
    // quiet and keeps mantissa bits 11 through 62.
    if ((Mantissa << 1) == 0) return FromBits(Sign | 0x7FF0000000000000ull);
    return FromBits(Sign | 0x7FF8000000000000ull | ((Mantissa >> 11) & kDoubleFractionMask));
  }
  if (Mantissa == 0) return FromBits(Sign);

  // Value = Mantissa * 2^(Unbiased - 63); normalise so the top bit is set
  // (denormal and unnormal extended values have it clear).
  int Unbiased = Exponent == 0 ? 1 - kExtendedBias : Exponent - kExtendedBias;
  const int LeadingZeros = std::countl_zero(Mantissa);
  Mantissa <<= LeadingZeros;
  Unbiased -= LeadingZeros;

  constexpr std::uint64_t kInfinity = 0x7FF0000000000000ull;
  if (Unbiased > kDoubleBias) return FromBits(Sign | kInfinity);
  if (Unbiased >= 1 - kDoubleBias) {
    std::uint64_t Rounded = RoundShiftRight(Mantissa, 11);
    // Rounding 53 one-bits up carries into bit 53; halving restores 53 bits and bumps the
    // exponent, which may then overflow to infinity.
    if (Rounded == (1ull << 53)) {
      Rounded >>= 1;
      ++Unbiased;
      if (Unbiased > kDoubleBias) return FromBits(Sign | kInfinity);
    }
    return FromBits(Sign | static_cast<std::uint64_t>(Unbiased + kDoubleBias) << 52 | (Rounded & kDoubleFractionMask));
  }
  // Subnormal double: Fraction = Value * 2^1074. A carry into bit 52 yields
  // the smallest normal, which is the right encoding.
  const int Shift = -1011 - Unbiased;
  // Value = Mantissa * 2^(Unbiased - 63), so the fraction needs a right shift of -1011 - Unbiased:
  // -1023 shifts by 12, and anything below -1075 shifts past 64 and gives zero.
  return FromBits(Sign | RoundShiftRight(Mantissa, Shift));
}

}  // namespace zindora
