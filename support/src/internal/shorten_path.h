// The path-shortening rule shared by stored and native paths.
#pragma once

#include <string>

namespace zindora::detail {

// Drive is the path's drive part with its trailing separator (empty when
// none); it is kept, and so is the file name, while folders give way.
[[nodiscard]] std::string ShortenPathWith(const std::string& Path, std::size_t MaxLength, char Separator,
                                          const std::string& Drive);

}  // namespace zindora::detail
