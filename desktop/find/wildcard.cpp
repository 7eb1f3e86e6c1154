#include "find/wildcard.h"

#include <algorithm>
#include <utility>

namespace zindora::desktop {

namespace {

bool IsWildcard(char Character) { return Character == '*' || Character == '?'; }

// Only ASCII letters have a case here: the bytes of double-byte characters
// are left alone.
std::string AsciiUpper(std::string_view Text) {
  std::string Upper(Text);
  std::transform(Upper.begin(), Upper.end(), Upper.begin(), [](char Character) {
    return Character >= 'a' && Character <= 'z' ? Character - ('a' - 'A') : Character;
  });
  return Upper;
}

}  // namespace

std::vector<std::string> TokenizePattern(std::string_view Pattern) {
  std::vector<std::string> Tokens;
  std::string Literal;
  for (const char Character : Pattern) {
    if (!IsWildcard(Character)) {
      Literal += Character;
      continue;
    }
    if (!Literal.empty()) Tokens.push_back(std::exchange(Literal, {}));
    Tokens.emplace_back(1, Character);
  }
  if (!Literal.empty()) Tokens.push_back(Literal);
  return Tokens;
}

// A lone "*" or "?" takes the same walk as any other pattern, so "*"
// matches every name and "?" every name of at least one byte.
bool MatchWildcard(std::string_view Pattern, std::string_view Name) {
  if (std::none_of(Pattern.begin(), Pattern.end(), IsWildcard)) return Pattern == Name;
  const std::string UpperName = AsciiUpper(Name);
  std::size_t Cursor = 0;
  bool AfterStar = false;
  for (const std::string& Token : TokenizePattern(AsciiUpper(Pattern))) {
    if (Token == "*") {
      AfterStar = true;
    } else if (Token == "?") {
      Cursor = std::min(Cursor + 1, UpperName.size());
      AfterStar = false;
    } else {
      const std::size_t Found = UpperName.find(Token, Cursor);
      if (Found == std::string::npos || (!AfterStar && Found != Cursor)) return false;
      Cursor = Found + Token.size();
      AfterStar = false;
    }
  }
  return true;
}

}  // namespace zindora::desktop
