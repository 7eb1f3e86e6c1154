#include "terminal/terminal_text.h"

#include <gtest/gtest.h>

namespace zindora::terminal {
namespace {

TEST(TerminalText, ControlCharactersAreShownAndTextIsKept) {
  struct TCase {
    const char* What;
    std::string Text;
    bool KeepLineBreaks;
    std::string Shown;
  };
  // With KeepLineBreaks, \n, \t and a \r beside a \n pass through, but a lone \r, as in
  // "shown\rhidden", is still escaped, since it would let the later text overwrite the earlier.
  const std::vector<TCase> Cases = {
      {"plain text and UTF-8", "a b/文件 é.txt", false, "a b/文件 é.txt"},
      {"escape sequences and bell", "x\x1b]0;t\a\x1b[2J", false, "x\\x1b]0;t\\x07\\x1b[2J"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), false, "a\\x00b\\x7f"},
      {"C1 controls in UTF-8", "a\302\2331m\302\205", false, "a\\xc2\\x9b1m\\xc2\\x85"},
      {"the first character past C1", "\xc2\xa0", false, "\xc2\xa0"},
      {"bytes that are not UTF-8", "\x9b\xff\xe6\x96", false, "\\x9b\\xff\\xe6\\x96"},
      {"line breaks in a name", "a\nb\tc\r\n", false, "a\\x0ab\\x09c\\x0d\\x0a"},
      {"line breaks in a comment", "a\nb\tc\r\nd\n\re", true, "a\nb\tc\r\nd\n\re"},
      {"a lone carriage return in a comment", "shown\rhidden", true, "shown\\x0dhidden"},
      // Bidirectional controls, which make "evil<RLO>txt.exe" show as "evilexe.txt".
      {"right-to-left override", "evil\u202Etxt.exe", false, "evil\\u202Etxt.exe"},
      {"marks, embeddings, isolates and the Arabic letter mark",
       "\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u061C", true,
       "\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069\\u061C"},
      {"their neighbours are text", "\u200D\u2010\u2029\u202F\u2065\u206A\u061B", false,
       "\u200D\u2010\u2029\u202F\u2065\u206A\u061B"},
  };
  // SCOPED_TRACE labels any failure with the row's What.
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    EXPECT_EQ(EscapeControls(Case.Text, Case.KeepLineBreaks), Case.Shown);
  }
}

}  // namespace
}  // namespace zindora::terminal
