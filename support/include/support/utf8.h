// Writing a character as UTF-8, the encoding of native names and texts.
#pragma once

#include <string>

namespace zindora {

// Appends Code, a Unicode code point, to Text in UTF-8.
void AppendUtf8(std::string& Text, char32_t Code);

}  // namespace zindora
