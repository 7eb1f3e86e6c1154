// Exact conversion between doubles and the 10-byte x87 extended real
// (little-endian: 64-bit mantissa with explicit integer bit, then 15-bit
// exponent biased by 16383 and the sign). Integer bit operations only, so the
// result does not depend on the compiler's long double.
//
// Widening is exact for every double. Narrowing rounds to nearest, ties to
// even, as the x87 does when it stores a double; values beyond the double
// range become infinities, tiny ones subnormals or zero.
#pragma once

#include <array>
#include <cstdint>

namespace zindora {

using TExtendedBytes = std::array<std::uint8_t, 10>;

[[nodiscard]] TExtendedBytes DoubleToExtended(double Value);
[[nodiscard]] double ExtendedToDouble(const TExtendedBytes& Bytes);

}  // namespace zindora
