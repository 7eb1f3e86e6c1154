/*
 * Checks ComponentKey: a key under ten characters gets the second text appended (9 + 16 = 25),
 * while a ten-character key stays unchanged.
 */
#include "engine/key_convention.h"

#include <gtest/gtest.h>

namespace zindora {
namespace {

TEST(KeyConvention, LengthensOnlyKeysShorterThanTenCharacters) {
  EXPECT_EQ(ComponentKey("abcd", "amber tide swell"), "abcdamber tide swell");
  EXPECT_EQ(ComponentKey("123456789", "amber tide swell").size(), 25u);
  EXPECT_EQ(ComponentKey("1234567890", "amber tide swell"), "1234567890");
}

}  // namespace
}  // namespace zindora
