// File contents for tests: noise that does not compress, text that does.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace zindora::testing {

// Size bytes of repeatable noise.
inline std::string Noise(std::size_t Size, std::uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::string Content(Size, '\0');
  for (char& Byte : Content) Byte = static_cast<char>(Random());
  return Content;
}

// Size bytes of a repeated sentence.
inline std::string Text(std::size_t Size) {
  std::string Content;
  while (Content.size() < Size) Content += "Every file goes into the box in blocks of its own. ";
  Content.resize(Size);
  return Content;
}

}  // namespace zindora::testing
