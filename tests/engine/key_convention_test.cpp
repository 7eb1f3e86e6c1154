#include "engine/key_convention.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/temp_folder.h"

namespace zindora {
namespace {

TEST(KeyConvention, LengthensOnlyKeysShorterThanTenCharacters) {
  EXPECT_EQ(ComponentKey("abcd", "amber tide swell"), "abcdamber tide swell");
  EXPECT_EQ(ComponentKey("123456789", "amber tide swell").size(), 25u);
  EXPECT_EQ(ComponentKey("1234567890", "amber tide swell"), "1234567890");
}

TEST(KeyConvention, TheSuffixComesFromTheSharedSettingsFile) {
  testing::TTempFolder Folder;
  const char* Previous = std::getenv("XDG_CONFIG_HOME");
  const std::string Saved = Previous ? Previous : "";
  ::setenv("XDG_CONFIG_HOME", Folder.Path().c_str(), 1);
  EXPECT_EQ(SettingsFileName(), Folder / "Zindora/Zindora.conf");
  EXPECT_EQ(KeySuffixSetting(), "amber tide swell");  // no file: the default
  Folder.WriteFile("Zindora/Zindora.conf", "[Main]\nKeySuffix=wrong section\n[General]\nViewStyle=1\nKeySuffix = \" sea salt \"\n");
  EXPECT_EQ(KeySuffixSetting(), " sea salt ");
  if (Previous)
    ::setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zindora
