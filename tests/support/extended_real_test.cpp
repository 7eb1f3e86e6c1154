#include "support/extended_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace zindora {
namespace {

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
// The x87 80-bit long double is the reference: its first 10 bytes are the
// extended real the archives hold.
TExtendedBytes HardwareExtended(long double Value) {
  TExtendedBytes Bytes{};
  std::memcpy(Bytes.data(), &Value, Bytes.size());
  return Bytes;
}

long double HardwareLongDouble(const TExtendedBytes& Bytes) {
  long double Value = 0;
  std::memcpy(&Value, Bytes.data(), Bytes.size());
  return Value;
}

TEST(ExtendedReal, WideningMatchesTheX87) {
  const double Values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           36526.0,              // 2000-01-01 as an OLE date
                           45000.5208333333333,  // an OLE date with a time of day
                           -693593.75,           // before the OLE epoch
                           0.1,
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           2.5e-310,
                           std::numeric_limits<double>::max(),
                           -1.7e308,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (const double Value : Values) {
    EXPECT_EQ(DoubleToExtended(Value), HardwareExtended(Value)) << Value;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ExtendedToDouble(DoubleToExtended(Value))),
              std::bit_cast<std::uint64_t>(Value))
        << Value;
  }
}

TEST(ExtendedReal, NarrowingRoundsLikeTheX87) {
  // Values with more precision or range than a double: ties, carries into
  // the exponent, overflow to infinity, and underflow into subnormals.
  const long double Values[] = {1.0L + 0x1p-53L,
                                1.0L + 0x3p-54L,
                                1.0L - 0x1p-65L,
                                0x1.fffffffffffff8p1023L,
                                0x1p1024L,
                                -0x1p16000L,
                                0x1p-1075L,
                                0x1.8p-1075L,
                                0x1p-1076L,
                                0x1p-16000L,
                                0x1.0000000000001p-1040L,
                                1.0L / 3.0L,
                                -2.0L / 7.0L,
                                0x1p-1022L - 0x1p-1090L};
  for (const long double Value : Values) {
    const double Expected = static_cast<double>(Value);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ExtendedToDouble(HardwareExtended(Value))),
              std::bit_cast<std::uint64_t>(Expected))
        << static_cast<double>(Value);
  }
}

TEST(ExtendedReal, NarrowsRandomBitPatternsLikeTheX87) {
  std::mt19937_64 Random(20261213);
  for (int Round = 0; Round < 200000; ++Round) {
    TExtendedBytes Bytes{};
    const std::uint64_t Mantissa = Random() | (Round % 7 == 0 ? 0 : (1ull << 63));  // some unnormals too
    std::memcpy(Bytes.data(), &Mantissa, 8);
    // Exponents clustered around the double range so that most rows round.
    const auto Exponent = static_cast<std::uint16_t>(16383 - 1100 + static_cast<int>(Random() % 2200));
    const std::uint16_t SignAndExponent = static_cast<std::uint16_t>(Exponent | ((Random() & 1) << 15));
    std::memcpy(Bytes.data() + 8, &SignAndExponent, 2);
    if (Mantissa >> 63 == 0) continue;  // the x87 treats unnormals as invalid operands
    const double Expected = static_cast<double>(HardwareLongDouble(Bytes));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ExtendedToDouble(Bytes)), std::bit_cast<std::uint64_t>(Expected))
        << std::hex << Mantissa << " exp " << Exponent;
  }
}
#endif

TEST(ExtendedReal, KeepsNaNsQuietAndNotANumber) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(ExtendedToDouble(DoubleToExtended(NaN))));
  TExtendedBytes Bytes = DoubleToExtended(1.0);
  Bytes[8] = 0xFF;
  Bytes[9] = 0x7F;
  Bytes[6] = 1;  // a NaN payload below the double's precision
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Bytes)));
}

TEST(ExtendedReal, OneIsTheKnownPattern) {
  const TExtendedBytes One{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(DoubleToExtended(1.0), One);
  EXPECT_EQ(ExtendedToDouble(One), 1.0);
}

}  // namespace
}  // namespace zindora
